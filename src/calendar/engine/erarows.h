#pragma once

// The era table: one row per line of eras.csv, seven fields separated by ','
// (first civil year, years, year offset, dynasty or period, ruler's title, personal name,
// era name). The file is compiled into the library. The reign and era years are those of the
// standard chronology (方诗铭, 中国历史纪年表, 上海辞书出版社, 1980); before 841 BC, where
// no chronology is agreed, the dates of the Xia-Shang-Zhou Chronology Project's report
// (夏商周断代工程 1996-2000 年阶段成果报告, 2000: Xia from 2070 BC).

#include <span>
#include <string_view>

std::span<const std::string_view> EraRows();
