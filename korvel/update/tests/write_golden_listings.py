#!/usr/bin/env python3
# Writes the golden listings of the update-block tests (data/golden/form_factors.*,
# micro_*, shift_*, laue_*) from the edit descriptors of the listings, without
# the program: Fw.d is Python's fixed-point form right-justified in w columns
# (asterisks when too wide), Iw an integer in w columns, a format's "/" ends a
# line, and a group ending in "/" reused by format reversion leaves an empty
# line after it. The fixtures are those of the tests: float32 values.
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "golden")


def F(x, w, d):
    s = f"{x:.{d}f}"
    if s.startswith('-') and float(s) == 0:
        s = s[1:]
    return '*' * w if len(s) > w else s.rjust(w)


def I(n, w):
    s = str(n)
    return '*' * w if len(s) > w else s.rjust(w)


def X(n):
    return ' ' * n


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def write(name, text):
    with open(os.path.join(HERE, name), 'w') as f:
        f.write(text)


def form_factors():
    warn = ("\n ----> Warning! Some form-factor parameter is undergoing a crazy variation!\n"
            "       Program is fixing such parameter to its previous value (s.d. unreliable)\n")
    out = ("\n =>\n\n Form-Factor Parameters and ADPs:\n\n"
           "\n Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4..\n"
           "\n Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      sbeta23\n\n")
    sm = ("\n =>Form-Factor Parameters and ADPs:\n\n"
          "Atom        f1        f2        f3        f4        f5        f6        f7\n"
          "           sf1       sf2       sf3       sf4       sf5       sf6       sf7\n"
          "            f8        f9       f10       f11       f12       f13       f14\n"
          "           sf8       sf9      sf10      sf11      sf12      sf13      sf14\n"
          "         bet11     bet22     bet33     bet12     bet13     bet23\n"
          "        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23\n")

    def atom(lab, typ, nt, vals, shifts, sig, warns):
        nonlocal out, sm
        out += warn * warns
        V = lambda k: f32(vals.get(k, 0.0))
        S = lambda k: f32(shifts.get(k, 0.0))
        G = lambda k: f32(sig.get(k, 0.0))
        nums = []
        for k in range(13, 33):
            nums += [V(k), S(k), G(k)]
        # (1X,A,6F12.6,/,6(7X,6F12.6,/)), the group reused
        lines = [' ' + lab.ljust(6) + ''.join(F(x, 12, 6) for x in nums[:6])]
        rest, i, grp = nums[6:], 0, 0
        while i < len(rest):
            if grp == 6:
                lines.append('')
                grp = 0
            lines.append(X(7) + ''.join(F(x, 12, 6) for x in rest[i:i + 6]))
            i += 6
            grp += 1
        lines.append('')
        out += '\n'.join(lines) + '\n'
        for a, b, lead in ((19, 25, ' ' + lab.ljust(6)), (26, 32, X(7))):
            sm += lead + ''.join(' ' + F(V(k), 9, 5) for k in range(a, b + 1)) + '\n'
            sm += X(7) + ''.join(' ' + F(G(k), 9, 5) for k in range(a, b + 1)) + '\n'
        sm += '\n'
        if typ == "MULT":
            nums = []
            for k in range(33, 51):
                nums += [V(k), S(k), G(k)]
            for j in range(9):
                out += X(5) + ''.join(F(x, 12, 6) for x in nums[6 * j:6 * j + 6]) + '\n'
            out += '\n'
            for a, b in ((33, 39), (40, 46), (47, 50)):
                sm += X(5) + ''.join(' ' + F(V(k), 9, 5) for k in range(a, b + 1)) + '\n'
                sm += X(5) + ''.join(' ' + F(G(k), 9, 5) for k in range(a, b + 1)) + '\n'
            sm += '\n'
        if nt == 5:
            nums = []
            for k in range(13, 19):
                nums += [V(k), S(k), G(k)]
            out += ' ' + lab.ljust(6) + ''.join(F(x, 12, 6) for x in nums[:6]) + '\n'
            out += X(7) + ''.join(F(x, 12, 6) for x in nums[6:12]) + '\n'
            out += X(7) + ''.join(F(x, 12, 6) for x in nums[12:18]) + '\n\n'
            sm += ' ' + lab.ljust(6) + ''.join(' ' + F(V(k), 9, 5) for k in range(13, 19)) + '\n'
            sm += X(5) + ''.join(' ' + F(G(k), 9, 5) for k in range(13, 19)) + '\n\n'
        if typ in ("DIPO", "DISP", "HXAP", "QUAD", "MULT"):
            m, s = V(19), G(19)
            if typ == "MULT":
                m, s = m + V(21), s + G(21)
            line = X(8) + "Magnetic Moment: " + F(m, 10, 4) + " (+/- " + F(s, 10, 4) + ") Bohr magnetons\n\n"
            out += line
            sm += line

    atom("M1", "MULT", 4, {19: 1.2, 21: 0.3, 33: 0.7, 50: -0.25}, {}, {19: 0.05, 21: 0.02}, 0)
    atom("D1", "dipo", 5, {13: 0.001, 19: 2.0}, {}, {}, 0)
    atom("Q1", "QUAD", 4, {19: 0.5, 22: 11.0, 23: 1.0}, {22: 10.0}, {}, 1)
    atom("W1", "DISP", 4, {19: 0.25, 24: 3.0, 25: 4.0}, {}, {}, 2)
    write("form_factors.out", out)
    write("form_factors.sum", sm)



def microstructure():
    def v(k): return f32(0.01*(k-17))
    def sh(k): return f32(0.001) if k in (18,21,51) else 0.0
    def sg(k): return f32(0.0004*(k-17))
    def trip(a,b,w,d,gap): return ''.join(F(v(k),w,d)+F(sh(k),w,d)+F(sg(k),w,d)+' '*gap for k in range(a,b+1))
    def col(a,b,w,d,s): return ''.join(F(sg(k) if s else v(k),w,d) for k in range(a,b+1))
    res={}
    res['add_out']="\n\n => Additional strain parameters:\n\n\n "+trip(21,25,8,2,1)+"\n\n\n\n"
    res['add_sum']="\n => Additional strain parameters ==>\n\n"+col(21,25,10,5,0)+"\n"+col(21,25,10,5,1)+"\n"
    g1o=" =>           S_400                      S_040                      S_004                      S_220                      S_202 "
    g2o=" =>           S_022                      S_121                      S_301                      S_103"
    g1s=" =>    S_400       S_040       S_004       S_220       S_202 "
    g2s=" =>    S_022       S_121       S_301       S_103"
    o="\n => Generalized S_HKL strain parameters:\n\n"+g1o+"\n "+trip(18,22,12,6,1)+"\n"+g2o+"\n "+trip(23,26,12,6,1)+"\n"
    s="\n => Generalized S_HKL strain parameters ==>\n\n"+g1s+"\n"+col(18,22,12,6,0)+"\n"+col(18,22,12,6,1)+"\n"+g2s+"\n"+col(23,26,12,6,0)+"\n"+col(23,26,12,6,1)+"\n"
    r="GSTR "+col(18,22,12,6,0)+"\nSIGM "+col(18,22,12,6,1)+"\n"+"GSTR "+col(23,26,12,6,0)+"\nSIGM "+col(23,26,12,6,1)+"\n"
    res['shkl_out']=o; res['shkl_sum']=s; res['shkl_rpa']=r
    conds=[(1,0,0,2,0),(0,1,1,2,1),(0,0,0,1,0)]
    def cond(c): return "   "+F(c[0],6,2)+" H + "+F(c[1],6,2)+" K + "+F(c[2],6,2)+" L = "+F(c[3],6,2)+" n +/- "+F(c[4],6,2)+"   Size-param:"
    o="\n => Size-broadening parameters + hkl-conditions:\n"+''.join(cond(conds[i-1])+trip(50+i,50+i,12,5,0)+"\n" for i in (1,2,3))
    s="\n => Size-broadening parameters + hkl-conditions:\n"+''.join(cond(conds[i-1])+F(v(50+i),12,5)+F(sg(50+i),12,5)+"\n" for i in (1,2,3))
    res['size3_out']=o; res['size3_sum']=s
    h="\n => Quadratic form coefficients (size): h2  k2  l2  2kl  2hl  2hk\n"
    o=h+''.join("\n"+''.join(' '+trip(k,k,14,6,0) for k in range(51+3*r,54+3*r)) for r in range(3))+"\n"
    s=h+''.join("\n"+''.join(' '+F(v(k),11,5)+F(sg(k),11,5) for k in range(51+3*r,54+3*r)) for r in range(3))+"\n"
    res['quad_out']=o; res['quad_sum']=s
    o="\n\n => Generalized strain parameters:\n\n\n "+trip(18,22,8,2,1)+"\n\n\n\n "+trip(23,27,8,2,1)+"\n"
    o+="\n =>   Lorentzian-Anisotropic-Strain Mixing Parameter\n"+"     "+trip(33,33,12,6,0)+"\n"
    o+="\n\n => Generalized size parameters ==>\n\n\n  "+trip(51,53,12,4,0)+"\n  "+trip(54,56,12,4,0)+"\n"
    s="\n => Generalized strain parameters ==>\n\n"+col(18,22,10,5,0)+"\n"+col(18,22,10,5,1)+"\n"+col(23,27,10,5,0)+"\n"+col(23,27,10,5,1)+"\n \n"
    s+="\n =>   Lorentzian-Anisotropic-Strain Mixing Parameter\n"+"     "+F(v(33),12,6)+F(sg(33),12,6)+"\n"
    rec=col(51,56,12,6,0)+"\n"+col(51,56,12,6,1)+"\n"
    s+="\n => Generalized size parameters ==>\n\n"+rec+" \n"
    r="GSTR "+col(18,22,10,5,0)+"\nSIGM "+col(18,22,10,5,1)+"\n"+"GSTR "+col(23,27,10,5,0)+"\nSIGM "+col(23,27,10,5,1)+"\n"+rec
    res['gen_out']=o; res['gen_sum']=s; res['gen_rpa']=r
    d=HERE+'/'
    for k,t in res.items():
        name,ext=k.rsplit('_',1)
        open(d+'micro_'+name+'.'+ext,'w').write(t)


def shift_models():
    def v(k): return f32(0.01*(k-60))
    def sh(k): return f32(0.001) if k in (64,70,38) else 0.0
    def sg(k): return f32(0.0004*(k-60)) if k>60 else f32(0.0004*(k-30))
    def trip(a,b,w,d,gap): return ''.join(F(v(k),w,d)+F(sh(k),w,d)+F(sg(k),w,d)+' '*gap for k in range(a,b+1))
    res={}
    D4_1=" =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 "
    g101=[(64,6," =>        D2_200              D2_020              D2_002              D2_011              D2_101              D2_110",7,3),
     (70,5,D4_1,8,4),
     (75,5," =>        D4_022                   D4_211                   D4_121                   D4_112                     D4_310",8,4),
     (80,5," =>        D4_301                   D4_130                   D4_103                   D4_013                     D4_031",8,4)]
    g113=[(64,1," =>        D2_200",8,4),(70,2," =>        D4_400                   D4_220",8,4)]
    for name,groups in (("101",g101),("113",g113)):
        o="\n\n => Additional Shift Parameters\n\n"
        for a,n,h,w,d in groups: o+=h+"\n "+trip(a,a+n-1,w,d,1)+"\n"
        o+="\n\n\n"
        res['mods'+name+'_out']=o
        res['mods'+name+'_sum']="\n => Additional Shift Parameters\n\n"
    conds=[(1,0,0,2,0),(0,-1,1,3,1),(0,0,0,2,1)]
    def cond(c): return "   "+I(c[0],3)+"H + "+I(c[1],3)+"K + "+I(c[2],3)+"L = "+I(c[3],3)+"n +/- "+I(c[4],3)+"   Shift-param:"
    o="\n\n => Additional Shift Parameters\n\n"+''.join(cond(conds[i-1])+trip(63+i,63+i,12,5,0)+"\n" for i in (1,2,3))+"\n\n\n"
    s="\n => Additional Shift Parameters\n\n"+''.join(cond(conds[i-1])+F(v(63+i),12,5)+F(sg(63+i),12,5)+"\n" for i in (1,2,3))
    res['modsm3_out']=o; res['modsm3_sum']=s
    # ModS 1 with phase shifts (Ph_Shift 1): step 1 then step 3
    labels=["       Zero_Ph: ","      SyCos_Ph: ","      SySin_Ph: "]
    o="\n\n =>  Phase-dependent shift parameters \n"+''.join(labels[i]+trip(95+i,95+i,14,6,0)+"\n" for i in range(3))
    s="\n\n =>  Phase-dependent shift parameters \n"+''.join(labels[i]+F(v(95+i),14,6)+F(sg(95+i),14,6)+"\n" for i in range(3))
    o+="\n\n => Additional Shift Parameters\n\n"+"    Shift1   delta   Sigma   Shift2   delta   Sigma   Shift3   delta   Sigma \n "+trip(38,40,8,4,1)+"\n\n\n\n"
    ind=' '*22
    s+="\n => Additional Shift Parameters\n\n"+ind+" Shift1    Shift2    Shift3\n"+ind+''.join(F(v(k),10,5) for k in (38,39,40))+"\n"+ind+''.join(F(sg(k),10,5) for k in (38,39,40))+"\n"
    res['mods1_out']=o; res['mods1_sum']=s
    d=HERE+'/'
    for k,t in res.items():
        name,ext=k.rsplit('_',1)
        open(d+'shift_'+name+'.'+ext,'w').write(t)


def laue_globals():
    def v(k): return f32(0.001*k)
    def sh(k): return f32(0.0001*k)
    def sg(k): return f32(0.0002*k)
    def pos(i): return f32(0.5+0.1*i)
    def rows(first,lead):
        s="\n" if lead else ""
        for lab,f in ((" Values: ",v),(" Shifts: ",sh),(" Sigmas: ",sg)):
            s+=lab+''.join(F(f(k),12,5) for k in range(first,first+6))+"\n"
        return s
    def case(inc,absm,det,job):
        o=" => Global parameters of Laue pattern\n\n"; s=o
        if inc==1:
            t=" => Chebychev coefficients for modelling the incident spectrum (up to 60 values) \n"
            o+=t+''.join(' '+F(v(k),12,5)+F(sh(k),12,5)+F(sg(k),12,5)+"\n\n" for k in range(41,101))
            s+=t+''.join(' '+F(v(k),12,5)+F(sg(k),12,5)+"\n\n" for k in range(41,101))
        elif inc not in (0,2):
            t=" =>  Histogram coefficients for interpolating the incident spectrum \n"
            o+=t+"    Wavelength       Flux          Shift          Sigma \n"+''.join(F(pos(i),15,5)+F(v(40+i),15,5)+F(sh(40+i),15,5)+F(sg(40+i),15,5)+"\n" for i in range(1,inc+1))
            s+=t+''.join(F(pos(i),15,5)+F(v(40+i),15,5)+F(sg(40+i),15,5)+"\n\n" for i in range(1,inc+1))
        if absm==1:
            o+=" => Coefficients for modelling the absorption correction\n"+" ->  A, B, C, D coefficients (exponential) \n"+''.join(F(v(k),12,5) for k in range(13,17))+"\n"
            o+=" -> Absorption Chebychev coefficients for horizontal variable \n"+rows(17,1)+rows(23,1)
            o+=" -> Absorption Chebychev coefficients for vertical variable \n"+rows(29,1)+rows(35,1)+" \n"
        elif absm==2:
            o+=" \n"+" -> Absorption Coefficients for pseudo-spherical correction \n"+rows(13,0)
        if det==1:
            o+=" \n"+" -> Detector Efficiency correction coefficients \n"
            if job in (0,2): o+="    The First coefficient is the synchrotron polarisation: rho \n"
            o+=rows(1,1)+rows(7,1)
        return o,s
    d=HERE+'/'
    for name,args in (("laue_chebyshev",(1,1,1,0)),("laue_histogram",(25,2,1,1))):
        o,s=case(*args)
        open(d+name+'.out','w').write(o); open(d+name+'.sum','w').write(s)



if __name__ == "__main__":
    form_factors()
    microstructure()
    shift_models()
    laue_globals()
