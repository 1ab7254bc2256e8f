#!/usr/bin/env python3
"""Checks the plotter's laboratory diffractometer readers on the files of
gen_spectrel_lab_files.py: every point against xylib's xyconv (CPI, Rigaku
ASC, UDF, XRDML single and three scans, UXD single and multi-range, CSV);
XRDML wavelengths, positions and counting times against xml.etree; JCP
lines against a decoder of the X++(Y..Y) rule written here; the old
Philips scans' grid of n intervals; a powder CIF profile against xyconv
(-t pdcif) and its loops against gemmi; the Jana, Rietan, DEBVIN and XND
profiles and the .mic columns against the generator's arrays.

Usage: check_spectrel_lab_files.py <spectrel_xy_dump program>
Exit 0 when all agree, 1 when one does not, 77 when xyconv or numpy is
missing."""
import math
import os
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET

import unattended

try:
    import numpy  # noqa: F401  (the generator needs it)
except ImportError:
    print("numpy is not installed (Debian package python3-numpy)")
    sys.exit(77)
if shutil.which("xyconv") is None:
    print("xyconv is not installed (Debian package libxy-bin)")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_spectrel_lab_files as gen  # noqa: E402


def xyconv(kind, path):
    out = unattended.run(["xyconv", "-t", kind, path, "-"], capture_output=True, text=True, check=True).stdout
    blocks, rows = [], None
    for line in out.splitlines():
        if line.startswith("### block") or rows is None:
            rows = []
            blocks.append(rows)
        if line.startswith("#") or not line.strip():
            continue
        v = [float(w) for w in line.split()]
        if all(x == x for x in v):  # header rows of a CSV read as NaN
            rows.append(v)
    return [b for b in blocks if b]


def dump(program, fmt, path):
    out = unattended.run([program, "-i", "-f", str(fmt), path], capture_output=True, text=True, check=True).stdout
    slots, info, status, current = {}, {}, None, None
    for line in out.splitlines():
        w = line.split()
        if w[0] == "file":
            status = w[2]
        elif w[0] == "tof":
            pass
        elif w[0] == "slot":
            current = int(w[1])
            slots[current] = []
        elif w[0] == "info":
            info[int(w[1])] = [float(v) for v in w[2:]]
        else:
            slots[current].append((float(w[0]), float(w[1])))
    return status, slots, info


def close(a, b, tol=1e-4):
    return abs(a - b) <= tol * max(1.0, abs(b))


def same(points, rows):
    return len(points) == len(rows) and all(close(p[0], r[0]) and close(p[1], r[1]) for p, r in zip(points, rows))


def main():
    program = sys.argv[1]
    bad = 0

    def report(name, ok):
        nonlocal bad
        bad += not ok
        print(f"{name}: {'ok' if ok else 'DIFFERS'}")

    with tempfile.TemporaryDirectory() as d:
        files = {os.path.basename(p): p for p in [
            gen.cpi(d), gen.asc(d), gen.udf(d)[0], gen.csv(d), gen.xrdml(d, "single.xrdml", gen.THREE_SCANS[:1]),
            gen.xrdml(d, "three.xrdml", gen.THREE_SCANS), gen.xrdml(d, "nok2.xrdml", gen.THREE_SCANS[:1], kalpha2=False),
            gen.uxd(d, "single.uxd", [(10.0, 0.02, 60, 1.0, False)]),
            gen.uxd(d, "multi.uxd", [(10.0, 0.02, 60, 1.0, False), (10.5, 0.02, 40, 3.0, True)]),
            gen.old_philips(d)]}
        for name, kind, fmt in [("scan.cpi", "cpi", 12), ("scan.asc", "rigaku_dat", 15), ("scan.udf", "philips_udf", 13),
                                ("scan.csv", "csv", 13), ("single.xrdml", "xrdml", 13), ("three.xrdml", "xrdml", 58),
                                ("single.uxd", "uxd", 9), ("multi.uxd", "uxd", 56)]:
            ref = xyconv(kind, files[name])
            status, slots, _ = dump(program, fmt, files[name])
            ok = status == "read" and len(slots) == len(ref) and all(same(slots[k + 1], ref[k]) for k in range(len(ref)))
            report(f"{name} against xyconv -t {kind}", ok)

        # Powder CIF: the profile against xyconv (observed and calculated
        # columns), the loops against gemmi, 2theta = 2 asin(lambda / 2d).
        cif = gen.pdcif(d)
        out = unattended.run(["xyconv", "-t", "pdcif", cif, "-"], capture_output=True, text=True, check=True).stdout
        ref = [[float(w) for w in line.split()] for line in out.splitlines() if line.strip() and not line.startswith("#")]
        status, slots, _ = dump(program, 105, cif)
        ok = status == "read" and same(slots[1], [(r[0], r[1]) for r in ref]) and same(slots[2], [(r[0], r[2]) for r in ref])
        report("profile.cif against xyconv -t pdcif", ok)
        try:
            import gemmi
        except ImportError:
            print("gemmi is not installed (Debian package python3-gemmi)")
            return 77
        block = gemmi.cif.read_file(cif).find_block("profile_1")
        lam = float(block.find_value("_diffrn_radiation_wavelength"))
        dcol = [float(v) for v in block.find_loop("_refln_d_spacing")]
        xcol = [float(v) for v in block.find_loop("_pd_proc_2theta_corrected")]
        want = [2 * math.degrees(math.asin(lam / (2 * dv))) for dv in dcol]
        ok = len(slots[4]) == len(want) and all(close(p[0], w) for p, w in zip(slots[4], want))
        ok = ok and len(slots[1]) == len(xcol) and all(close(p[0], v) for p, v in zip(slots[1], xcol))
        report("profile.cif reflections and X against gemmi", ok)

        # The other programs' profiles: observed, calculated, reflections.
        for fn, fmt in [(gen.jana, 102), (gen.rietan, 103), (gen.debvin, 104), (gen.xnd, 106)]:
            path, (x, yo, yc, r) = fn(d)
            status, slots, _ = dump(program, fmt, path)
            ok = status == "read" and same(slots[1], list(zip(x, yo))) and same(slots[2], list(zip(x, yc)))
            ok = ok and len(slots.get(4, [])) == len(r) and all(close(p[0], v) for p, v in zip(slots[4], r))
            report(f"{os.path.basename(path)} against the generator", ok)
        path, (dstar, beta) = gen.mic(d)
        status, slots, _ = dump(program, 201, path)
        report("micro.mic columns against the generator", status == "read" and same(slots[1], list(zip(dstar, beta))))

        # The XRDML header and scans against the XML tree of the same file.
        ns = {"x": "http://www.xrdml.com/XRDMeasurement/1.5"}
        root = ET.parse(files["three.xrdml"]).getroot()
        wl = root.find(".//x:usedWavelength", ns)
        ka1, ka2 = float(wl.find("x:kAlpha1", ns).text), float(wl.find("x:kAlpha2", ns).text)
        ratio = float(wl.find("x:ratioKAlpha2KAlpha1", ns).text)
        status, slots, info = dump(program, 58, files["three.xrdml"])
        ok = status == "read"
        for k, scan in enumerate(root.findall(".//x:scan", ns), start=1):
            dp = scan.find("x:dataPoints", ns)
            start = float(dp.find("x:positions/x:startPosition", ns).text)
            end = float(dp.find("x:positions/x:endPosition", ns).text)
            time = float(dp.find("x:commonCountingTime", ns).text)
            n = len(dp.find("x:intensities", ns).text.split())
            pts = slots.get(k, [])
            ok = ok and len(pts) == n and close(pts[0][0], start) and close(pts[-1][0], end)
            ok = ok and close(info[k][0], ka1, 1e-7) and close(info[k][3], time)
        ok = ok and close(info[3][1], ka2, 1e-7) and close(info[3][2], ratio)
        report("three.xrdml against xml.etree", ok)
        # A file without Kalpha2 read after one with it takes the default.
        out = unattended.run([program, "-i", "-f", "13", files["three.xrdml"], files["nok2.xrdml"]], capture_output=True,
                             text=True, check=True).stdout
        last = [line.split() for line in out.splitlines() if line.startswith("info")][-1]
        # (the plotter's default Kalpha2 of copper is 1.54439, the file's 1.5444260)
        report("nok2.xrdml keeps no earlier Kalpha2", abs(float(last[3]) - 1.54439) < 1e-6)

        # JCP: X++(Y..Y) decoded here from the rule.
        for npoints in (13, 15):
            path, x, y = gen.jcp(d, npoints)
            lines = open(path).read().splitlines()
            k = lines.index("## XYDATA= X++<Y..Y>")
            step = float([w for w in lines if w.startswith("## DELTAX=")][0][10:])
            want = []
            for line in lines[k + 1:]:
                if line.startswith("##"):
                    break
                x0 = float(line[0:9])
                for m in range(5):
                    field = line[10 + 11 * m:21 + 11 * m]
                    v = float(field) if "." in field else int(field) / 1000.0
                    want.append((x0 + m * step, v))
            want = want[:npoints]
            status, slots, _ = dump(program, 13, path)
            report(f"scan.jcp NPOINTS={npoints} against the X++(Y..Y) decoder", status == "read" and same(slots[1], want))

        # Old Philips: n intervals from start to end (tenths of a degree).
        status, slots, _ = dump(program, 13, files["philips"])
        ok = status == "read" and len(slots) == 2
        for k, (a, b, n, _) in enumerate([(100, 200, 100, 1000), (200, 260, 30, 2000)], start=1):
            pts = slots.get(k, [])
            ok = ok and len(pts) == n + 1 and close(pts[0][0], a / 10) and close(pts[-1][0], b / 10)
        report("philips grid of n intervals", ok)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
