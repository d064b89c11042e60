#!/usr/bin/env node
// The other side of bench_engine's BM_DumpAll: the same fields for every day of 1901-2100 from
// the npm package lunar-javascript, printed as tab-separated lines to a discarded buffer. The
// package is unpacked into a temporary folder and never committed:
//
//   cd $(mktemp -d) && npm pack lunar-javascript@1.7.7 && tar xzf lunar-javascript-*.tgz
//   node /path/to/bench/dump_lunar_javascript.js package
//
// Prints the best wall time of three runs in milliseconds.
'use strict';

const path = require('path');
const {Solar, SolarUtil} = require(path.resolve(process.argv[2] || 'package'));

function dump() {
    let bytes = 0;
    for (let y = 1901; y <= 2100; ++y)
        for (let m = 1; m <= 12; ++m)
            for (let d = 1; d <= SolarUtil.getDaysOfMonth(y, m); ++d) {
                const solar = Solar.fromYmd(y, m, d);
                const lunar = solar.getLunar();
                const fields = [
                    solar.toYmd(), lunar.getYear(), Math.abs(lunar.getMonth()),
                    lunar.getMonth() < 0 ? 1 : 0, lunar.getMonthInChinese(), lunar.getDayInChinese(),
                    lunar.getJieQi(), solar.getFestivals().join(','), lunar.getFestivals().join(','),
                    lunar.getYearInGanZhiByLiChun(), lunar.getMonthInGanZhiExact(),
                    lunar.getDayInGanZhi(), lunar.getYearShengXiao(), solar.getXingZuo(),
                ];
                bytes += fields.join('\t').length + 1;
            }
    return bytes;
}

let best = Infinity;
for (let run = 0; run < 3; ++run) {
    const start = process.hrtime.bigint();
    dump();
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
}
console.log(`lunar-javascript dump 1901-2100: ${best.toFixed(0)} ms`);
