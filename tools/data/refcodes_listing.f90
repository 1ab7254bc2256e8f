! The listing of the refinement-codes fixture of
! lib/refinement_codes/tests/listing_test.cpp, written item by item with
! gfortran's own formatted output (tools/gen_refcodes_listing_reference.py).
program refcodes_listing
  implicit none
  character(len=*), parameter :: fp = '(t5,a,t16,i3,t27,a,t33,4(tr6,f8.4),tr8,i2,tr6,f8.3,i9)'
  character(len=*), parameter :: fc = '(t10,i3,t21,a,t31,a,t39,f8.4)'
  character(len=20) :: lab1, nam
  character(len=14) :: a1, a2, a3, a4
  real :: cost, t, c, s

  ! Parameters
  write(*,'(a)') ' '
  write(*,'(a,i5)') ' => Refinable Parameters: ', 5
  write(*,'(a)') ' '
  write(*,'(a)') '    Name      N.Param   Code-Name       Value        L.Bound       '// &
                 'U.Bound         Step    Condition   Multiplier    N.Atom'
  write(*,'(a)') ' =================================================================='// &
                 '========================================================='
  write(*,fp) 'X_O1', 1, 'X_O1', 0.1234, 0.0, 1.0, 0.01, 0, 1.0, 1
  write(*,fp) 'Occ_O1', 3, 'B_O1', 1234.5678, -2.0, 2.5, 0.0, 0, 2.0, 1
  write(*,fp) 'B_O1', 3, 'B_O1', 1234.5678, -2.0, 2.5, 0.0, 0, 1.0, 1
  write(*,fp) 'X_Fe2', 1, 'X_O1', 0.1234, 0.0, 1.0, 0.01, 0, -0.5, 1
  write(*,fp) 'Occ_Fe2', 2, 'Occ_Fe2', 0.98765, 0.5, 1.5, 0.005, 3, 1.0, 2
  write(*,fp) 'Occ_Carbon_Long12', 3, 'B_O1', 1234.5678, -2.0, 2.5, 0.0, 0, 0.25, 1

  ! Constraints
  write(*,'(a)') ' '
  write(*,'(a,i5)') ' => Constraints relations: ', 2
  write(*,'(a)') ' '
  write(*,'(a)') '       N.Constr     Name      Father    Factor'
  write(*,'(a)') '    ============================================='
  write(*,fc) 1, 'X_Fe2', 'X_O1', -0.5
  write(*,fc) 2, 'Occ_Carbon_Long12', 'B_O1', 0.25

  ! Distance restraints
  write(*,'(a)') ' '
  write(*,'(a,i5)') ' => Distance Restraints relations: ', 2
  write(*,'(a)') ' '
  write(*,'(a)') '   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op'
  write(*,'(a)') ' ==============================================================='
  write(*,'(i7,tr3,f8.4,tr4,f6.3,t34,a,t43,a)') 1, 1.5, 0.125, 'O1', 'Fe2:'
  write(*,'(i7,tr3,f8.4,tr4,f6.3,t34,a,t43,a)') 2, 2.0, 0.25, 'O1', 'Fe2: -x,-y,-z+1'

  ! Angle restraints
  write(*,'(a)') ' '
  write(*,'(a,i5)') ' => Angle Restraints relations: ', 1
  write(*,'(a)') ' '
  write(*,'(a)') '   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma'
  write(*,'(a)') ' =============================================================================================='
  lab1 = 'Carbon_Long12'
  write(*,'(i7,tr5,a,t22,a,t50,a,t75,f12.4,tr3,f7.4)') 1, lab1, 'O1:', 'Fe2: -x,-y,-z', 109.5, 0.5

  ! Torsion restraints
  write(*,'(a)') ' '
  write(*,'(a,i5)') ' => Torsion Angle Restraints relations: ', 1
  write(*,'(a)') ' '
  write(*,'(a)') '   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      Atom4: Symmetry_Op'// &
                 '              Angle   Sigma'
  write(*,'(a)') ' ======================================================================================'// &
                 '================================'
  write(*,'(i7,tr5,a,t26,a,t50,a,t74,a,t99,f12.4,tr3,f7.4)') 1, 'O1', 'Fe2:', &
       'Carbon_Long12: -x-1,-y,-z', 'O1:', -60.0, 2.5

  ! Restraint costs
  write(*,'(a)') ''
  write(*,'(a)') ' ============================================================'
  write(*,'(a)') '   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma'
  write(*,'(a)') ' ============================================================'
  write(*,'(a)') ''
  write(*,'(a)') ' Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma'
  cost = 0.0
  t = 1.5; c = 1.25; s = 0.125
  cost = cost + (t - c)**2 / s**2
  a1 = 'O1'; a2 = 'Fe2'
  write(*,'(i6,4x,a,a,4f12.5)') 1, a1, a2, t, c, s, (t - c) / s
  t = 2.0; c = 2.5; s = 0.25
  cost = cost + (t - c)**2 / s**2
  a2 = 'Fe2_2.556'
  write(*,'(i6,4x,a,a,4f12.5)') 2, a1, a2, t, c, s, (t - c) / s
  write(*,'(a)') ''
  write(*,'(a,f12.5)') '   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = ', cost

  write(*,'(a)') ''
  write(*,'(a)') ' ============================================================='
  write(*,'(a)') '   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma'
  write(*,'(a)') ' ============================================================='
  write(*,'(a)') ''
  write(*,'(a)') ' Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   '// &
                 '(Ao-Ac)/Sigma'
  cost = 0.0
  t = 109.5; c = 110.25; s = 0.5
  cost = cost + (t - c)**2 / s**2
  a1 = 'Carbon_Long12'; a2 = 'O1'; a3 = 'Fe2_2'
  write(*,'(i6,4x,3a,4f12.5)') 1, a1, a2, a3, t, c, s, (t - c) / s
  write(*,'(a)') ''
  write(*,'(a,f12.5)') '   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ', cost

  write(*,'(a)') ''
  write(*,'(a)') ' ====================================================================='
  write(*,'(a)') '   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma'
  write(*,'(a)') ' ====================================================================='
  write(*,'(a)') ''
  write(*,'(a)') ' Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    Ang_calc      '// &
                 'Sigma   (Ao-Ac)/Sigma'
  cost = 0.0
  t = -60.0; c = -58.0; s = 2.5
  cost = cost + (t - c)**2 / s**2
  a1 = 'O1'; a2 = 'Fe2'; a3 = 'Carbon_Long12_2.455'; a4 = 'O1'
  write(*,'(i6,4x,4a,4f12.5)') 1, a1, a2, a3, a4, t, c, s, (t - c) / s
  write(*,'(a)') ''
  write(*,'(a,f12.5)') '   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ', cost

  ! Non-atomic parameters
  write(*,'(a)') ''
  write(*,'(a,i5)') ' => Non-atomic refinable Parameters: ', 4
  write(*,'(a)') ''
  write(*,'(a)') '    Name      N.Param   Code-Name       Value        L.Bound       '// &
                 'U.Bound         Step    Condition   Multiplier   Order in Model'
  write(*,'(a)') ' =================================================================='// &
                 '==========================================================='
  write(*,fp) 'Scalef_01', 4, 'Scalef_01', 0.00123, 0.0, 10.0, 0.1, 0, 1.0, 1
  write(*,fp) 'Cell-a_01', 5, 'Cell-a_01', 5.4321, 5.0, 6.0, 0.001, 1, 1.0, 2
  write(*,fp) 'Cell-b_01', 5, 'Cell-a_01', 5.4321, 5.0, 6.0, 0.001, 1, 1.0, 2

  ! The whole vector
  write(*,'(a)') ''
  write(*,'(a,i5)') ' => Number of Refinable Parameters: ', 5
  write(*,'(a)') ''
  nam = 'X_O1'
  write(*,'(i6,5x,a,4f14.5,i4,i6)') 1, nam, 0.1234, 0.0, 1.0, 0.01, 0, 1
  nam = 'Occ_Fe2'
  write(*,'(i6,5x,a,4f14.5,i4,i6)') 2, nam, 0.98765, 0.5, 1.5, 0.005, 3, 2
  nam = 'B_O1'
  write(*,'(i6,5x,a,4f14.5,i4,i6)') 3, nam, 1234.5678, -2.0, 2.5, 0.0, 0, 1
  nam = 'Scalef_01'
  write(*,'(i6,5x,a,4f14.5,i4,i6)') 4, nam, 0.00123, 0.0, 10.0, 0.1, 0, 1
  nam = 'Cell-a_01'
  write(*,'(i6,5x,a,4f14.5,i4,i6)') 5, nam, 5.4321, 5.0, 6.0, 0.001, 1, 2

  ! Site analysis of an atom at 0.1, 0.2, 0 in P m m m: position, then betas
  write(*,'(a)') ''
  write(*,'(a,3f10.5)') ' => Atom Position:', 0.1, 0.2, 0.0
  write(*,'(a)') ' => List of symmetry element of the stabilizer without identity:'
  write(*,'(a,i2,a,t20,a,t55,a,t90,a,3(a,2x))') '     Operator ', 2, ': ', 'x,y,-z', 'm x,y,0', '  Ssymb:', &
       '  a', '  b', '  0'
  write(*,'(a,3i5)') '     Codes positions: ', 1, 2, 0
  write(*,'(a,3f5.1)') '     Multipliers    : ', 1.0, 1.0, 0.0
  write(*,'(a,3a,a)') '     Codes   string : ( ', '  a', '  b', '  0', ' )'
  write(*,'(a,6i5)') '     Codes on Betas       :  ', 1, 2, 3, 4, 0, 0
  write(*,'(a,6(a1,1x),6f7.3)') '     Codes and multipliers:  ', 'a', 'b', 'c', 'd', '0', '0', &
       1.0, 1.0, 1.0, 1.0, 0.0, 0.0
  write(*,'(a)') '     Beta_TOT matrix:  '
  write(*,'(22x,3f12.4)') 34.0, 14.0, 0.0
  write(*,'(22x,3f12.4)') 14.0, 26.0, 0.0
  write(*,'(22x,3f12.4)') 0.0, 0.0, 22.0
end program refcodes_listing
