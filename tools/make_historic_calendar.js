#!/usr/bin/env node
// Writes the engine's historic lunar calendar table (lunar years 0 ... 1911) from the historic
// calendar data of the MIT-licensed npm package lunar-javascript, at the pinned version. The
// package is read at development time only; the program never loads it.
//
//   npm pack lunar-javascript@1.7.7 && tar xzf lunar-javascript-1.7.7.tgz
//   node tools/make_historic_calendar.js package > src/calendar/engine/historicyears.inc
//
// The same rows for the lunar years 1911 ... 2100, followed by the day of each solar term of
// the civil years 1912 ... 2100, form the reference the engine's computed calendar is tested
// against, every day of those years:
//
//   node tools/make_historic_calendar.js package --reference > tests/calendar/engine/reference1912.txt
//
// The script stops with an error when the package is another version or its data break the
// table's form (gaps between years, a numbering the table cannot express).
'use strict';

const path = require('path');

const PINNED = '1.7.7';
const REFERENCE = process.argv.includes('--reference');
// The reference starts with lunar year 1911, whose last days are those of January 1912.
const FIRST_YEAR = REFERENCE ? 1911 : 0;
const LAST_YEAR = REFERENCE ? 2100 : 1911;

const dir = path.resolve(process.argv.slice(2).find((a) => !a.startsWith('--')) || 'package');
const pkg = require(path.join(dir, 'package.json'));
if (pkg.name !== 'lunar-javascript' || pkg.version !== PINNED)
    throw new Error(`expected lunar-javascript ${PINNED}, found ${pkg.name} ${pkg.version}`);
const {LunarYear, Solar, SolarUtil} = require(dir);

const floorDiv = (a, b) => Math.floor(a / b);

// Day counts as the engine counts them (Rata Die: Julian 0001-01-01 is -1), from the civil
// date, Julian before 1582-10-15; checked against the package's Julian day below.
function dayCount(y, m, d) {
    const yy = m <= 2 ? y - 1 : y;
    const doy = floorDiv(153 * (m > 2 ? m - 3 : m + 9) + 2, 5) + d - 1;
    const julian = y < 1582 || (y === 1582 && (m < 10 || (m === 10 && d < 15)));
    if (julian) {
        const era = floorDiv(yy, 4);
        return era * 1461 + (yy - era * 4) * 365 + doy - 307;
    }
    const era = floorDiv(yy, 400);
    const yoe = yy - era * 400;
    return era * 146097 + yoe * 365 + floorDiv(yoe, 4) - floorDiv(yoe, 100) + doy - 305;
}

function numbering(count, leap, skip) {
    const out = [];
    for (let m = 1; out.length < count && m <= 13; ++m) {
        if (m === skip) continue;
        out.push(m);
        if (m === leap) out.push(-m);
    }
    return out.slice(0, count);
}

const rows = [];
let expectedStart = null;
for (let y = FIRST_YEAR; y <= LAST_YEAR; ++y) {
    const months = LunarYear.fromYear(y).getMonthsInYear();
    const numbers = months.map((m) => m.getMonth());
    const leaps = numbers.filter((n) => n < 0);
    if (leaps.length > 1) throw new Error(`${y}: more than one leap month`);
    const leap = leaps.length ? -leaps[0] : 0;
    // A month left out of an otherwise ordinary count (237 renamed its third month the fourth).
    let skip = 0;
    const plain = numbers.filter((n) => n > 0);
    for (let i = 0; i < plain.length; ++i)
        if (plain[i] !== i + 1) {
            skip = i + 1;
            break;
        }
    if (JSON.stringify(numbering(numbers.length, leap, skip)) !== JSON.stringify(numbers))
        throw new Error(`${y}: month numbering ${numbers} not expressible`);

    const first = Solar.fromJulianDay(months[0].getFirstJulianDay());
    const start = dayCount(first.getYear(), first.getMonth(), first.getDay());
    if (start !== months[0].getFirstJulianDay() - 1721425)
        throw new Error(`${y}: day count of ${first.toYmd()} disagrees with the Julian day`);
    if (expectedStart !== null && start !== expectedStart)
        throw new Error(`${y}: starts at ${start}, the year before ended at ${expectedStart}`);
    let lengths = '';
    let next = start;
    for (const m of months) {
        if (m.getFirstJulianDay() - 1721425 !== next) throw new Error(`${y}: gap before ${m}`);
        const n = m.getDayCount();
        if (n < 28 || n > 30) throw new Error(`${y}: month of ${n} days`);
        lengths += String(n % 10);
        next += n;
    }
    expectedStart = next;
    const ymd = `${String(first.getYear()).padStart(4, '0')}-${String(first.getMonth()).padStart(2, '0')}-${String(first.getDay()).padStart(2, '0')}`;
    rows.push({y, start, lengths, leap, skip, ymd});
}

if (REFERENCE) {
    // Terms in the order of the civil year, 小寒 ... 冬至, each as its day of the year.
    const termNames = ['小寒', '大寒', '立春', '雨水', '惊蛰', '春分', '清明', '谷雨', '立夏', '小满', '芒种', '夏至',
        '小暑', '大暑', '立秋', '处暑', '白露', '秋分', '寒露', '霜降', '立冬', '小雪', '大雪', '冬至'];
    const out = [];
    out.push(`# Reference of the computed lunar calendar, from the npm package lunar-javascript ${PINNED}`);
    out.push('# (MIT licence, copyright 2018 6tail); written by tools/make_historic_calendar.js --reference.');
    out.push('# Y lunar-year day-count-of-its-first-day month-lengths(9 = 29 days, 0 = 30) leap-month');
    out.push('# T civil-year day-of-year of 小寒 大寒 立春 ... 冬至');
    for (const r of rows) out.push(`Y ${r.y} ${r.start} ${r.lengths} ${r.leap}`);
    for (let y = FIRST_YEAR + 1; y <= LAST_YEAR; ++y) {
        const days = [];
        let doy = 0;
        for (let m = 1; m <= 12; ++m)
            for (let d = 1; d <= SolarUtil.getDaysOfMonth(y, m); ++d) {
                ++doy;
                const term = Solar.fromYmd(y, m, d).getLunar().getJieQi();
                if (term) days.push([termNames.indexOf(term), doy]);
            }
        if (days.length !== 24 || days.some(([i], k) => i !== k))
            throw new Error(`${y}: terms out of order: ${JSON.stringify(days)}`);
        out.push(`T ${y} ${days.map(([, doy]) => doy).join(' ')}`);
    }
    process.stdout.write(out.join('\n') + '\n');
    process.exit(0);
}

const out = [];
out.push('// Generated by tools/make_historic_calendar.js; do not edit by hand.');
out.push('//');
out.push(`// Source: the historic calendar data of the npm package lunar-javascript ${PINNED}`);
out.push('// (MIT licence, copyright 2018 6tail), a reconstruction of the calendars in official use:');
out.push('// the official calendars of the dynasties before 1645 and the Qing calendar from 1645.');
out.push('//');
out.push('// One row per lunar year 0 ... 1911, in order:');
out.push('//   day count of its first day (Rata Die, Julian 0001-01-01 is -1),');
out.push("//   its months' lengths in order, one digit each: 9 = 29 days, 0 = 30 days, 8 = 28 days,");
out.push('//   the number of its leap month (0 = none; the leap month follows the month of that number),');
out.push('//   the month number the year leaves out (0 = none).');
out.push('// The comment gives the civil date of the first day (Julian before 1582-10-15).');
for (const r of rows)
    out.push(`{${r.start}, "${r.lengths}", ${r.leap}, ${r.skip}}, // ${r.y}: ${r.ymd}`);
process.stdout.write(out.join('\n') + '\n');
