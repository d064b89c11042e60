#!/usr/bin/python3
"""Where the calendar engine's fitted constants come from, recomputed.

    /usr/bin/python3 tools/engine_constants.py [--package DIR]

Reads src/calendar/engine/lunarcalc.cpp and the reference data set
tests/calendar/engine/reference1912.txt (lunar-javascript 1.7.7, 1912-2100). With --package
(the unpacked npm package lunar-javascript 1.7.7, see tools/make_historic_calendar.js) the term
days of 1901-1911 are read from it as well, so that the cached years 1901-2100 are covered.

1. LunarDaySpans and TermShifts: the engine's new moons and term moments without corrections,
   day by day against the reference; the differences, gathered into the tables' form, must be
   the tables in the code.
2. The month count's epoch and mean month: the interval of epochs that give the same month
   numbers on every computed day 1912-2100.
3. The solar-term fit: the fitted moments against the apparent solar longitude of Meeus,
   Astronomical Algorithms, 2nd ed. (1998), ch. 25 (solar coordinates, lower accuracy) solved
   for each multiple of 15 degrees as in ch. 27, with Delta T from the polynomials of Espenak and
   Meeus (Five Millennium Canon of Solar Eclipses, NASA TP-2006-214141); then the fit's linear
   coefficients refitted by least squares over 1901-2100, beside the code's.

Exits 1 when a table in the code differs from what the reference gives.
"""

import argparse
import math
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "src/calendar/engine/lunarcalc.cpp")
REFERENCE = os.path.join(ROOT, "tests/calendar/engine/reference1912.txt")
JULIAN_DAY_OFFSET = 1721425

# ---------------------------------------------------------------- days (daycount.h)


def gregorian_days(y, m, d):
    """The engine's day count of a Gregorian date (2000-01-01 is 730120)."""
    y -= 1 if m <= 2 else 0
    era = y // 400
    yoe = y - era * 400
    mp = m - 3 if m > 2 else m + 9
    doe = yoe * 365 + yoe // 4 - yoe // 100 + (153 * mp + 2) // 5 + d - 1
    return era * 146097 + doe - 305


def civil_of_day(n):
    z = n + 305
    era = z // 146097
    doe = z - era * 146097
    yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
    doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
    mp = (5 * doy + 2) // 153
    d = doy - (153 * mp + 2) // 5 + 1
    m = mp + 3 if mp < 10 else mp - 9
    return yoe + era * 400 + (1 if m <= 2 else 0), m, d


def days_before_year(y):
    return gregorian_days(y, 1, 0)  # the years here are all Gregorian


# ---------------------------------------------------------------- the engine's formulas


def new_moon_days(y):
    """Day counts of new moons j = -1 ... 13 of civil year y, as lunarcalc.cpp's series."""
    pi = math.pi
    rho = 57.29577951308232
    T = (y - 1899.5) / 100
    k = math.floor((y - 1900) * 12.3685)

    def frac(x):
        return x - math.trunc(x)

    def angle(r, c0, c2, c3):
        return 2 * pi * frac(k * r) + c0 - c2 * T * T - c3 * T * T * T

    u = (0.75933 - 0.0002172 * T * T - 0.000000155 * T * T * T + 0.53058868 * k
         - 0.000837 * T + 8.0 / 24 + 0.5)
    e = 0.1734 - 0.000393 * T
    S = angle(0.08084821133, 359.2242 / rho, 0.0000333 / rho, 0.00000347 / rho)
    Q = angle(0.07171366128, 306.0253 / rho, -0.0107306 / rho, -0.00001236 / rho)
    F = angle(0.08519585128, 21.2964 / rho, 0.0016528 / rho, 0.00000239 / rho)
    mean_start = (29 * k + 693595) + u
    out = {}
    for j in range(-1, 14):
        A = S + 0.507984293 * j
        B = Q + 6.73377553 * j
        G = F + 6.818486628 * j
        t = (mean_start + 28 * j + 1.53058868 * j + e * math.sin(A) - 0.4068 * math.sin(B)
             + 0.0021 * math.sin(2 * A) + 0.0161 * math.sin(2 * B) + 0.0104 * math.sin(2 * G)
             - 0.0074 * math.sin(A - B) - 0.0051 * math.sin(A + B))
        out[j] = math.floor(t)
    return out, mean_start


def raw_lunar_day(n, y, moons, mean_start):
    j_start = int(min(max(math.floor((n - mean_start) / 29.53058868) + 2, -2.0), 13.0))
    for j in range(j_start, -2, -1):
        if j < -1:
            break
        L = n - moons[j]
        if L > 29:
            break
        if L >= 0:
            return L + 1
    return -1


# The fit's constants, in the code's order; the refit below moves the linear ones.
FIT = dict(a=365.2423112, a2=0.000000000000064, a1=0.00000003047, b=15.218427,
           c=1721050.71301, q1=0.0003, q0=-0.372781384, qn=-0.2617913325, w1=1.945,
           w2=-0.01206, f0=1.048994, f1=-0.00002583, v=-0.0018, v1=2.313908653,
           v0=-0.439822951, vn=-3.0443)


def fit_parts(y, n, p=FIT):
    """The fitted moment's terms: Z without its constant, then sin Q and sin 2Q with the
    eccentricity factor, and V."""
    delta = y - 100
    Zy = (p["a"] - p["a2"] * delta * delta - p["a1"] * delta) * y + p["b"] * n
    Q = p["q1"] * y + p["q0"] + p["qn"] * n
    f = p["f0"] + p["f1"] * y
    V = p["v"] * math.sin(p["v1"] * y + p["v0"] + p["vn"] * n)
    return Zy, math.sin(Q) * f, math.sin(2 * Q) * f, V


def fitted_moment(y, n, p=FIT):
    """TermMoment without TermShifts: days from the start of civil year y, Beijing time."""
    Zy, s1, s2, V = fit_parts(y, n, p)
    return (Zy + p["c"]) + (p["w1"] * s1 + p["w2"] * s2) + V - days_before_year(y) - JULIAN_DAY_OFFSET


# ---------------------------------------------------------------- Meeus, ch. 25 and 27


def apparent_longitude(jde):
    """Apparent geometric longitude of the sun in degrees (Meeus, ch. 25, lower accuracy)."""
    T = (jde - 2451545.0) / 36525
    L0 = 280.46646 + 36000.76983 * T + 0.0003032 * T * T
    M = math.radians(357.52911 + 35999.05029 * T - 0.0001537 * T * T)
    C = ((1.914602 - 0.004817 * T - 0.000014 * T * T) * math.sin(M)
         + (0.019993 - 0.000101 * T) * math.sin(2 * M) + 0.000289 * math.sin(3 * M))
    omega = math.radians(125.04 - 1934.136 * T)
    return L0 + C - 0.00569 - 0.00478 * math.sin(omega)


def delta_t_seconds(year):
    """Espenak and Meeus (2006), the pieces for 1900-2150."""
    y = year
    if y < 1920:
        t = y - 1900
        return -2.79 + 1.494119 * t - 0.0598939 * t**2 + 0.0061966 * t**3 - 0.000197 * t**4
    if y < 1941:
        t = y - 1920
        return 21.20 + 0.84493 * t - 0.076100 * t**2 + 0.0020936 * t**3
    if y < 1961:
        t = y - 1950
        return 29.07 + 0.407 * t - t**2 / 233 + t**3 / 2547
    if y < 1986:
        t = y - 1975
        return 45.45 + 1.067 * t - t**2 / 260 - t**3 / 718
    if y < 2005:
        t = y - 2000
        return (63.86 + 0.3345 * t - 0.060374 * t**2 + 0.0017275 * t**3
                + 0.000651814 * t**4 + 0.00002373599 * t**5)
    if y < 2050:
        t = y - 2000
        return 62.92 + 0.32217 * t + 0.005589 * t**2
    u = (y - 1820) / 100
    return -20 + 32 * u * u - 0.5628 * (2150 - y)


def meeus_moment(y, n):
    """Term n of civil year y (n = 1 is 小寒: longitude 285 degrees) as days from the start of
    the year, Beijing time (UT + 8 h), by the correction step of Meeus, ch. 27."""
    target = (285 + 15 * (n - 1)) % 360
    # The fit's own moment is within a day; start from it.
    jde = fitted_moment(y, n) + days_before_year(y) + JULIAN_DAY_OFFSET - 0.5 - 8 / 24
    for _ in range(20):
        step = 58 * math.sin(math.radians(target - apparent_longitude(jde)))
        jde += step
        if abs(step) < 1e-7:
            break
    jd_ut = jde - delta_t_seconds(y + fitted_moment(y, n) / 365.25) / 86400
    return jd_ut + 8 / 24 + 0.5 - JULIAN_DAY_OFFSET - days_before_year(y)


# ---------------------------------------------------------------- reading


def read_code_tables():
    text = open(SOURCE, encoding="utf-8").read()

    def block(name):
        m = re.search(name + r"\s*=\s*\{\{(.*?)\}\};", text, re.S)
        if not m:
            sys.exit(f"{name} not found in {SOURCE}")
        rows = re.findall(r"\{([^{}]*)\}", m.group(1))
        return [tuple(int(v) for v in r.replace(" ", "").split(",")) for r in rows]

    return block("LunarDaySpans"), block("TermShifts")


def read_reference(path):
    month_starts = []  # (first day, lunar year, month, leap)
    terms = {}
    for line in open(path, encoding="utf-8"):
        f = line.split()
        if not f or f[0].startswith("#"):
            continue
        if f[0] == "Y":
            year, first, lengths, leap = int(f[1]), int(f[2]), f[3], int(f[4])
            number, leap_next = 0, False
            for c in lengths:
                is_leap = leap_next
                if not is_leap:
                    number += 1
                leap_next = not is_leap and number == leap
                month_starts.append((first, year, number, is_leap))
                first += 30 if c == "0" else 20 + int(c)
            month_starts.append((first, year + 1, 1, False))
        elif f[0] == "T":
            terms[int(f[1])] = [int(v) for v in f[2:]]
    return month_starts, terms


def package_terms(package, first, last):
    """Day of the year of each term of the civil years first ... last, from the package."""
    script = r"""
const {Solar, SolarUtil} = require(process.argv[1]);
const names = ['小寒','大寒','立春','雨水','惊蛰','春分','清明','谷雨','立夏','小满','芒种','夏至',
  '小暑','大暑','立秋','处暑','白露','秋分','寒露','霜降','立冬','小雪','大雪','冬至'];
for (let y = +process.argv[2]; y <= +process.argv[3]; ++y) {
  const days = new Array(24);
  let doy = 0;
  for (let m = 1; m <= 12; ++m)
    for (let d = 1; d <= SolarUtil.getDaysOfMonth(y, m); ++d) {
      ++doy;
      const t = Solar.fromYmd(y, m, d).getLunar().getJieQi();
      if (t) days[names.indexOf(t)] = doy;
    }
  console.log(y + ' ' + days.join(' '));
}
"""
    pkg = os.path.abspath(package)
    version = re.search(r'"version"\s*:\s*"([^"]+)"', open(os.path.join(pkg, "package.json")).read())
    if not version or version.group(1) != "1.7.7":
        sys.exit("expected lunar-javascript 1.7.7")
    out = subprocess.run(["node", "-e", script, pkg, str(first), str(last)], check=True,
                         capture_output=True, text=True).stdout
    return {int(f[0]): [int(v) for v in f[1:]] for f in (line.split() for line in out.splitlines())}


# ---------------------------------------------------------------- 1. corrections


def derive_day_spans(month_starts):
    """Runs of days of one civil year whose uncorrected lunar day differs from the reference by
    the same amount, as (year, from month, from day, to month, to day, delta)."""
    spans = []
    first_day = gregorian_days(1912, 1, 1)
    last_day = gregorian_days(2100, 12, 31)
    starts = sorted(month_starts)
    idx = 0
    cache = {}
    run = None
    for n in range(first_day, last_day + 1):
        while idx + 1 < len(starts) and starts[idx + 1][0] <= n:
            idx += 1
        expected = n - starts[idx][0] + 1
        y, m, d = civil_of_day(n)
        if y not in cache:
            cache[y] = new_moon_days(y)
        raw = raw_lunar_day(n, y, *cache[y])
        delta = 0
        if raw != expected:
            for dd in (+1, -1):
                v = raw + dd
                v = 1 if v == 31 else 30 if v == 0 else v
                if v == expected:
                    delta = dd
            if delta == 0:
                sys.exit(f"{y}-{m}-{d}: lunar day {raw}, reference {expected}: no one-day shift")
        if run and (delta != run[5] or y != run[0]):
            spans.append(tuple(run))
            run = None
        if delta:
            if run:
                run[3], run[4] = m, d
            else:
                run = [y, m, d, m, d, delta]
    if run:
        spans.append(tuple(run))
    return spans


def derive_term_shifts(terms):
    shifts = []
    for y in sorted(terms):
        for i, expected in enumerate(terms[y]):
            n = i + 1
            raw = math.floor(fitted_moment(y, n))
            if raw != expected:
                shifts.append((y, n, expected - raw))
    return shifts


# ---------------------------------------------------------------- 2. month count


def epoch_interval(month_starts, day_spans):
    """Shifts s of the epoch day -310443 for which every computed day 1912-2100 rounds to the
    same month count: the open interval (lo, hi)."""
    lo, hi = -math.inf, math.inf
    starts = sorted(month_starts)
    idx = 0
    for n in range(gregorian_days(1912, 1, 1), gregorian_days(2100, 12, 31) + 1):
        while idx + 1 < len(starts) and starts[idx + 1][0] <= n:
            idx += 1
        e = n - starts[idx][0] + 1  # the corrected lunar day, which the count subtracts
        x = (n + 310443 - e) / 29.530588
        r = round(x)
        lo = max(lo, 29.530588 * (r - 0.5 - x))
        hi = min(hi, 29.530588 * (r + 0.5 - x))
    return lo, hi


# ---------------------------------------------------------------- 3. the solar-term fit


def solve(a, b):
    """Gaussian elimination with partial pivoting."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(c + 1, n):
            f = m[r][c] / m[c][c]
            for k in range(c, n + 1):
                m[r][k] -= f * m[c][k]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (m[r][n] - sum(m[r][k] * x[k] for k in range(r + 1, n))) / m[r][r]
    return x


def refit(samples):
    """Least squares of the fit's linear coefficients (constant, per year, per term, the
    amplitudes of sin Q and sin 2Q) to the Meeus moments, the other constants kept."""
    cols, rhs = [], []
    for y, n, target in samples:
        Zy, s1, s2, V = fit_parts(y, n)
        # Residual of the code's fit, to be explained by small changes of the coefficients.
        residual = target - fitted_moment(y, n)
        cols.append([1.0, float(y - 2000), float(n), s1, s2])
        rhs.append(residual)
    k = len(cols[0])
    ata = [[sum(c[i] * c[j] for c in cols) for j in range(k)] for i in range(k)]
    atb = [sum(c[i] * r for c, r in zip(cols, rhs)) for i in range(k)]
    d = solve(ata, atb)
    # The constant absorbs the shift of the year coefficient's origin.
    return {"c": FIT["c"] + d[0] - 2000 * d[1], "a": FIT["a"] + d[1], "b": FIT["b"] + d[2],
            "w1": FIT["w1"] + d[3], "w2": FIT["w2"] + d[4]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--package", help="unpacked lunar-javascript 1.7.7 for 1901-1911")
    args = parser.parse_args()

    code_spans, code_shifts = read_code_tables()
    month_starts, terms = read_reference(REFERENCE)
    if args.package:
        terms.update(package_terms(args.package, 1901, 1911))
    ok = True

    spans = derive_day_spans(month_starts)
    print("1. LunarDaySpans from the reference 1912-2100:")
    for s in spans:
        print("   {%d, %d, %d, %d, %d, %+d}" % s)
    same = spans == code_spans
    print("   the code's table: " + ("the same" if same else "DIFFERENT: %s" % (code_spans,)))
    ok &= same

    shifts = derive_term_shifts(terms)
    print("   TermShifts from the reference %d-%d:" % (min(terms), max(terms)))
    for s in shifts:
        print("   {%d, %d, %+d}" % s)
    covered = [s for s in code_shifts if s[0] in terms]
    same = shifts == covered
    print("   the code's table over those years: " + ("the same" if same else "DIFFERENT: %s" % (covered,)))
    outside = [s for s in code_shifts if s[0] not in terms]
    if outside:
        print("   rows outside the years read (give --package): %s" % (outside,))
    ok &= same

    lo, hi = epoch_interval(month_starts, spans)
    print("2. Month count 1912-2100: the epoch -310443 may move by %+.3f ... %+.3f days with the"
          % (lo, hi))
    print("   same month numbers; the mean month 29.530588 days is the mean synodic month of")
    print("   Meeus, ch. 49 (29.530588861 days at J2000.0), rounded.")

    samples, diffs = [], []
    floors_off = []
    for y in range(1901, 2101):
        for n in range(1, 25):
            m = meeus_moment(y, n)
            f = fitted_moment(y, n)
            samples.append((y, n, m))
            diffs.append((f - m) * 1440)
            if math.floor(m) != math.floor(f):
                floors_off.append((y, n))
    rms = math.sqrt(sum(d * d for d in diffs) / len(diffs))
    print("3. Solar-term fit against Meeus ch. 25/27 with Delta T, 1901-2100, 4800 terms:")
    print("   fit minus Meeus: mean %+.1f min, rms %.1f min, largest %+.1f / %+.1f min"
          % (sum(diffs) / len(diffs), rms, min(diffs), max(diffs)))
    print("   terms whose day differs between the two: %d" % len(floors_off))
    shifted = {(s[0], s[1]) for s in code_shifts}
    print("   of them in TermShifts: %d" % len(shifted & set(floors_off)))
    fitted = refit(samples)
    print("   least-squares refit of the linear coefficients (code -> refit):")
    for name in ("c", "a", "b", "w1", "w2"):
        print("     %-3s %.10g -> %.10g" % (name, FIT[name], fitted[name]))
    p = dict(FIT)
    p.update(fitted)
    refit_diffs = [(fitted_moment(y, n, p) - m) * 1440 for y, n, m in samples]
    print("   refit minus Meeus: rms %.1f min" %
          math.sqrt(sum(d * d for d in refit_diffs) / len(refit_diffs)))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
