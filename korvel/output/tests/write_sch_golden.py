#!/usr/bin/env python3
# Golden structure-drawing files from the edit descriptors of the two layouts.
# Run in korvel/output/tests/data: python3 ../write_sch_golden.py
def F(v, w, d): return "%*.*f" % (w, d, v)
def I(v, w): return "%*d" % (w, v)
def A(s, n): return (s + " " * n)[:n]
cellF = (8.3941, 8.3941, 8.3941, 90.0, 90.0, 90.0)
atoms = [("O1", (0.2549, 0.2549, 0.2549)), ("Fe12", (0.125, 0.125, 0.125)), ("Ow", (0.5, -0.5, 0.75))]
ops = [((0.0, 0.0, 0.0), ((1, 0, 0), (0, 1, 0), (0, 0, 1))), ((0.25, 0.5, 0.0), ((0, 1, 0), (-1, 0, 0), (0, 0, 1)))]
def layout1(title, symbol, cell, atoms, ops, cen, centring):
    L = ["TITL " + A(title, 70), "Remark: " + A(symbol, 20), "CELL " + "".join(F(v, 10, 4) for v in cell)]
    if not atoms: L.append("")
    for lab, x in atoms: L.append("ATOM " + A(lab, 6) + " " + "".join(F(v, 10, 5) for v in x))
    for t, R in ops: L.append("SYMM " + "".join(F(t[r], 12, 6) + "".join(I(R[r][c], 4) for c in range(3)) for r in range(3)))
    if cen == 2: L.append("DUPL  1-X,1-Y,1-Z")
    for c in centring: L.append("DUPL " + A(c, 19))
    L += ["BOX    0.05  0.05  0.05", "ADD", "END"]
    return "\n".join(L) + "\n"
def split(lab):
    l = A(lab, 6)
    if l[1].isdigit(): return l[0], l[1:4]
    if not l[2].isdigit(): l = l[:2] + " 1" + l[4:]
    return l[:2], l[2:4]
def layout2(title, symbol, letter, cell, atoms):
    L = ["TITL " + A(title, 70) + "   " + letter, "CELL " + "".join(F(v, 10, 4) for v in cell), "SPGR " + A(symbol, 20),
         "FORM 4", "VIEW 1 0 0", "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20", "OCTA 90 10 2.1 0.1", "TETR 109 10 1.7 0.36",
         "SHAD -1 ", "BZRR 3.25 !Put here the correct information", "PARA 1 1 1 1 1 1 1 3.3", "END"]
    for lab, x in atoms:
        e, n = split(lab)
        L.append(e + " " + n + "".join(F(v, 10, 5) for v in x))
    return "\n".join(L) + "\n"
Fc = ["X, 1/2+Y, 1/2+Z", "1/2+X, Y, 1/2+Z", "1/2+X, 1/2+Y, Z"]
Rc = ["1/3+X, 2/3+Y, 2/3+Z", "2/3+X, 1/3+Y, 1/3+Z"]
cellR = (5.0, 5.0, 13.7, 90.0, 90.0, 120.0)
cellP = (5.1, 6.2, 7.3, 90.0, 101.25, 90.0)
open("sch_F_1.sch", "w").write(layout1("Ferrite F centric", "F d -3 m", cellF, atoms, ops, 2, Fc))
open("sch_F_2.sch", "w").write(layout2("Ferrite F centric", "F d -3 m", "F", cellF, atoms))
open("sch_R_1.sch", "w").write(layout1("Corundum-like R", "R -3 c", cellR, atoms[:1], ops[:1], 1, Rc))
open("sch_P_1.sch", "w").write(layout1("No atoms P", "P 21/c", cellP, [], [], 2, []))
open("sch_P_2.sch", "w").write(layout2("No atoms P", "P 21/c", "P", cellP, []))
