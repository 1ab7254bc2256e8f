! The listing echo of strativ/tests/data/clay.stvx, written item by item
! with the echo's edit descriptors; the values as the model holds them
! (single-precision input values widened to double, C scattering data as
! data/data.sfc gives it, existence probabilities 0.5 each).
program strativ_dump
  implicit none
  real(8), parameter :: deg2rad = 0.017453292519943295d0, rad2deg = 57.29577951308232d0
  character(len=*), parameter :: dashes = ' ---------------------------------------------------------------------'
  character(len=132) :: title
  character(len=80) :: name80
  character(len=12) :: pg
  character(len=4) :: atom
  character(len=20) :: text20
  real(8) :: gamma, pos(3, 2), alpha(2, 2), r(3, 2, 2), fw(6, 2, 2), sf(9)
  integer :: i, j, k
  gamma = dble(real(dble(120.0) * deg2rad, 4))
  pos = 0
  pos(1, 2) = dble(1.0 / 3.0)
  pos(2, 2) = dble(2.0 / 3.0)
  alpha = reshape([dble(0.7), dble(0.5), dble(0.3), dble(0.5)], [2, 2])  ! alpha(from, to)
  r = 0
  r(3, :, :) = 1
  r(1, 1, 2) = dble(1.0 / 3.0)
  r(2, 1, 2) = dble(2.0 / 3.0)
  r(1, 2, 1) = dble(-1.0 / 3.0)
  r(2, 2, 1) = dble(-2.0 / 3.0)
  fw = 0
  fw(1, 2, 1) = dble(0.01)
  fw(2, 2, 1) = dble(0.01)
  sf = [2.31d0, 20.8439d0, 1.02d0, 10.2075d0, 1.5886d0, 0.5687d0, 0.865d0, 51.6512d0, 0.2156d0]

  write(6, '(/,a)') dashes
  write(6, '(a)') ' Writing input data parameter read in file clay.stvx'
  write(6, '(a,/)') dashes
  title = 'Graphite with stacking faults'
  write(6, '(a)') 'TITLE:'
  write(6, '(a)') title
  write(6, '(1x,a40,i4)') 'Number of layers = ', 2
  write(6, '(1x,a40,i4)') 'Number of unique layers = ', 1
  write(6, '(1x,a40,i4)') 'Number of different atom types = ', 1
  write(6, '(a,3f12.6,f12.2)') ' cell_a,      cell_b,      cell_c,      cell_gamma ', dble(2.46), dble(2.46), &
      dble(6.70), gamma * rad2deg
  write(6, '(1x,3a,f9.2,a)') 'layer characteristic ', 'width along a', ' = ', dble(500.0), ' Angstroms'
  write(6, '(1x,3a,f9.2,a)') 'layer characteristic ', 'width along b', ' = ', dble(500.0), ' Angstroms'
  name80 = 'X-RAY '
  write(6, '(1x,2a)') 'radiation type = ', name80
  write(6, '(1x,a,3(g12.5))') 'Wavelength lambda = ', dble(1.5406), dble(1.5444), dble(0.5)
  pg = '6/MMM'
  write(6, '(1x,2a)') 'Diffraction point group symmetry specified = ', pg
  name80 = 'PSEUDO-VOIGT'
  write(6, '(1x,2a)') 'Instrumental broadening to be simulated = ', name80
  write(6, '(1x,a)') 'Pseudo-Voigt parameters:   u,       v,       w,       x,      Dg,          Dl'
  write(6, '(21x,4(2x,f7.3),2(4x,f9.3))') dble(0.1), dble(-0.036), dble(0.009), 0.0, 5000.0, 5000.0
  write(6, '(1x,a)') '  Intensity near origin will be ignored'
  write(6, '(1x,a)') ' '
  do i = 1, 2
    write(6, '(1x,a,i4,a,i4)') 'LAYER ', i, ' is equivalent to fundamental LAYER ', 1
    write(6, '(1x,a,3(g12.5))') '   Existence probability = ', 0.5d0
  end do
  write(6, '(1x,a)') ' '
  write(6, '(1x,a,i4)') 'fundamental LAYER ', 1
  name80 = 'CENTROSYMMETRIC '
  write(6, '(1x,2a)') 'symmetry = ', name80
  write(6, '(1x,a)') 'LAYER composition is:'
  atom = 'C'
  write(6, '(23x,2a,f7.2)') atom, ':', 4.0d0
  write(6, '(1x,a)') ' '
  do k = 1, 2
    write(6, '(1x,a)') ' '
    write(6, '(1x,a,i3,a,i2,3a)') 'ATOM number', k, ' in layer', 1, " is '", atom, "'"
    write(6, '(4x,''x_rel'',8x,''y_rel'',8x,''z_rel'',10x,''DW'',10x,''Occ'')')
    write(6, '(1x,5g13.5)') pos(:, k), 1.0d0, 1.0d0
    write(6, '(1x,a,/,5g13.5,/,4g13.5,i4)') 'X-ray scattering factor data Ai, Bi', sf
  end do
  write(6, '(1x,a)') ' '
  write(6, '(1x,a)') ' '
  write(6, '(1x,a)') 'Average crystal composition is:'
  write(6, '(23x,2a,f7.4)') atom, ':', 1.0d0
  write(6, '(1x,a)') ' '
  write(6, '(1x,a)') ' '
  write(6, '(1x,a)') 'STACKING'
  write(6, '(1x,3a)') 'Stacking is to be treated ', 'RECURSIVELY', ' by STRATIV.'
  write(6, '(1x,a,i5,a)') 'There are ', 200, ' layers along the fault direction'
  write(6, '(1x,a)') ' '
  write(6, '(1x,a)') ' '
  write(6, '(1x,a)') 'TRANSITIONS'
  write(6, '(1x,a)') 'Layer stacking probabilities and stacking vectors.'
  write(6, '(1x,a)') '  i  j |   alpha_ij      Rx_ij        Ry_ij        Rz_ij'
  write(6, '(1x,a)') '  -----|-------------------------------------------------'
  do i = 1, 2
    write(6, '(1x,a)') '       |'
    do j = 1, 2
      write(6, '(1x,2i3,'' |'',4(1x,g12.5))') i, j, alpha(i, j), r(:, i, j)
    end do
  end do
  write(6, '(1x,a)') ' '
  write(6, '(1x,a)') "Anisotropic Layer stacking 'UNCERTAINTY' FACTORS."
  write(6, '(1x,a)') '  i  j |     C11      C22      C33      C12      C13      C23'
  write(6, '(1x,a)') '  -----|-------------------------------------------------------'
  do i = 1, 2
    write(6, '(1x,a)') '       |'
    do j = 1, 2
      write(6, '(1x,2i3,'' |'',6(1x,f8.3))') i, j, fw(:, i, j)
    end do
  end do
  write(6, '(1x,a)') ' '
  write(6, '(1x,a)') ' '
  write(6, '(a)') ' CALCULATION  '
  write(6, '(a)') ' SIMULATION'
  write(6, '(a)') ' ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background Level'
  write(6, '(a,3f10.4,a,g14.5,a,f10.4)') 'POWDER', 5.0d0 * deg2rad, 80.0d0 * deg2rad, 0.02d0 * 0.5d0 * deg2rad, &
      '    ScaleF ', 1.0d0, '   Bckg_Level ', 0.0d0
  write(6, '(1x,a)') ' '
  write(6, '(1x,a)') ' '
  text20 = ''
end program strativ_dump
