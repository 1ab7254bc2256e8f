! The magnetic, molecule and molecular-crystal listings of the fixture of
! lib/refinement_codes/tests/listing_test.cpp (FamiliesAgree...), written
! item by item with gfortran's own formatted output
! (tools/gen_refcodes_listing_reference.py).
program refcodes_listing_families
  implicit none
  character(len=*), parameter :: fp = '(t5,a,t16,i3,t27,a,t33,4(tr6,f8.4),tr8,i2,tr6,f8.3,i9)'
  character(len=*), parameter :: fc = '(t10,i3,t21,a,t31,a,t39,f8.4)'
  character(len=*), parameter :: h1 = '    Name      N.Param   Code-Name       Value        L.Bound       '// &
                                      'U.Bound         Step    Condition   Multiplier    N.Atom'
  character(len=*), parameter :: h2 = ' =================================================================='// &
                                      '========================================================='

  ! Magnetic atoms and domains, spherical frame
  write(*,'(a)') ' '
  write(*,'(a,i5)') ' => Refinable Parameters: ', 7
  write(*,'(a)') ' '
  write(*,'(a)') h1
  write(*,'(a)') h2
  write(*,fp) 'Rm_Fe1', 1, 'Rx_Fe1', 1.2345, -5.0, 5.0, 0.1, 0, 1.0, 1
  write(*,fp) 'Rphi_Fe1', 2, 'Ry_Fe1', 30.5, 0.0, 0.0, 0.0, 0, 1.0, 1
  write(*,fp) 'MagPh_Fe1', 3, 'MagPh_Fe1', 0.125, 0.0, 1.0, 0.01, 2, 1.0, 1
  write(*,fp) 'C12_Fe1', 3, 'MagPh_Fe1', 0.125, 0.0, 1.0, 0.01, 2, 2.0, 1
  write(*,fp) 'dom1', 4, 'dom1', 0.75, 0.0, 1.0, 0.01, 1, 1.0, 0
  write(*,fp) 'dom2', 4, 'dom1', 0.75, 0.0, 1.0, 0.01, 1, -0.5, 0

  ! One molecule: the title over two blank lines
  write(*,'(a)') ' '
  write(*,'(a,i5)') ' => Refinable Parameters: ', 7
  write(*,'(a)') ' '
  write(*,'(a)') ' '
  write(*,'(a)') h1
  write(*,'(a)') h2
  write(*,fp) 'X_C1', 7, 'X_C1', 0.0123, 0.0, 1.0, 0.001, 0, 1.0, 1
  write(*,fp) 'Occ_C1', 7, 'X_C1', 0.0123, 0.0, 1.0, 0.001, 0, 0.5, 1
  write(*,fp) 'X_C2', 7, 'X_C1', 0.0123, 0.0, 1.0, 0.001, 0, -1.0, 1
  write(*,'(a)') ' '
  write(*,fp) 'Xc_entre', 5, 'Xc_entre_Mol', 0.5, 0.0, 1.0, 0.0, 0, 1.0, 0
  write(*,fp) 'Yc_entre', 5, 'Xc_entre_Mol', 0.5, 0.0, 1.0, 0.0, 0, 0.5, 0
  write(*,fp) 'Theta_Orient', 6, 'Theta_Orient_Mol', 12.5, 0.0, 360.0, 5.0, 7, 1.0, 0
  write(*,fp) 'Th_T_', 6, 'Theta_Orient_Mol', 12.5, 0.0, 360.0, 5.0, 7, 2.0, 0
  write(*,fp) 'Th_L_', 5, 'Xc_entre_Mol', 0.5, 0.0, 1.0, 0.0, 0, 1.0, 0
  write(*,fp) 'Th_S_', 6, 'Theta_Orient_Mol', 12.5, 0.0, 360.0, 5.0, 7, 1.0, 0
  write(*,'(a)') ' '
  write(*,'(a,i5)') ' => Constraints relations: ', 3
  write(*,'(a)') ' '
  write(*,'(a)') '       N.Constr     Name      Father    Factor'
  write(*,'(a)') '    ============================================='
  write(*,fc) 1, 'Occ_C1', 'X_C1', 0.5
  write(*,fc) 2, 'X_C2', 'X_C1', -1.0
  write(*,fc) 3, 'Yc_entre', 'Xc_entre_Mol', 0.5
  write(*,fc) 4, 'Th_L_', 'Xc_entre_Mol', 1.0
  write(*,fc) 5, 'Th_T_', 'Theta_Orient_Mol', 2.0
  write(*,fc) 6, 'Th_S_', 'Theta_Orient_Mol', 1.0

  ! Molecular crystal: two blanks after the arrow
  write(*,'(a)') ' '
  write(*,'(a,i5)') ' =>  Refinable Parameters: ', 7
  write(*,'(a)') ' '
  write(*,'(a)') h1
  write(*,'(a)') h2
  write(*,fp) 'X_O1', 7, 'X_C1', 0.0123, 0.0, 1.0, 0.001, 0, 1.0, 1
  write(*,fp) 'Occ_C1', 5, 'Xc_entre_Mol', 0.5, 0.0, 1.0, 0.0, 0, 1.0, 0
  write(*,'(a)') ' '
  write(*,fp) 'Xc_entre', 5, 'Xc_entre_Mol', 0.5, 0.0, 1.0, 0.0, 0, 1.0, 0
  write(*,fp) 'Yc_entre', 5, 'Xc_entre_Mol', 0.5, 0.0, 1.0, 0.0, 0, 0.5, 0
  write(*,'(a)') ' '
  write(*,'(a,i5)') ' => Constraints relations: ', 3
  write(*,'(a)') ' '
  write(*,'(a)') '       N.Constr     Name      Father    Factor'
  write(*,'(a)') '    ============================================='
  ! The names of molecule 1 end with its number: Xc_entre_Mol is no name of it.
  write(*,fc) 1, 'Xc_entre', 'Xc_entre_Mol', 1.0
  write(*,fc) 2, 'Yc_entre', 'Xc_entre_Mol', 0.5
end program refcodes_listing_families
