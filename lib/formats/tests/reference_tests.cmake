# The readers compared with independent ones: gemmi for the CIF fixtures,
# iotbx.shelx (cctbx) for the SHELX fixtures. structure_dump prints what our
# readers make of a file; the scripts read the same file with the reference.
add_executable(structure_dump "${CMAKE_CURRENT_SOURCE_DIR}/tests/structure_dump.cpp")
target_link_libraries(structure_dump PRIVATE latticore_formats)
latticore_warnings(structure_dump)
set(data "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
latticore_add_python_test(structure_files_gemmi "${CMAKE_CURRENT_SOURCE_DIR}/tests/gemmi_reference.py"
  ARGS $<TARGET_FILE:structure_dump> ${data})
# Published CIFs (COD, IUCr) through the reader against gemmi and cctbx, the
# atoms of the whole cell included, then through the LCF files of valdris and
# ionwise.
latticore_add_python_test(structure_files_real_cif "${CMAKE_CURRENT_SOURCE_DIR}/tests/real_cif_reference.py"
  ARGS $<TARGET_FILE:structure_dump> $<TARGET_FILE:valdris> $<TARGET_FILE:ionwise> ${data})
# Some 580 CIFs nobody here wrote (libavogadro-data's crystals, pymatgen's
# test files) through the reader, valdris, ionwise and Tabrell's import,
# against gemmi and cctbx; the files refused as unusable listed with why.
latticore_add_python_test(structure_files_cif_sweep "${CMAKE_CURRENT_SOURCE_DIR}/tests/cif_sweep_reference.py"
  ARGS $<TARGET_FILE:structure_dump> $<TARGET_FILE:valdris> $<TARGET_FILE:ionwise>
       $<TARGET_FILE:tabrell_import_probe> ${data})
latticore_add_python_test(structure_files_iotbx_shelx "${CMAKE_CURRENT_SOURCE_DIR}/tests/shelx_reference.py"
  ARGS $<TARGET_FILE:structure_dump> ${data})
# The files of the structure writers read by gemmi, PyCifRW and iotbx.shelx.
add_executable(writer_dump "${CMAKE_CURRENT_SOURCE_DIR}/tests/writer_dump.cpp")
target_link_libraries(writer_dump PRIVATE latticore_formats)
latticore_warnings(writer_dump)
latticore_add_python_test(structure_writers_reference "${CMAKE_CURRENT_SOURCE_DIR}/tests/writer_reference.py"
  ARGS $<TARGET_FILE:writer_dump>)
latticore_add_python_test(grid_export_reference "${CMAKE_CURRENT_SOURCE_DIR}/tests/grid_reference.py"
  ARGS $<TARGET_FILE:writer_dump>)
# A damaged structure file through a program that reads it (valdris).
latticore_add_python_test(structure_files_damaged_valdris "${CMAKE_CURRENT_SOURCE_DIR}/tests/damaged_structure_run.py"
  ARGS $<TARGET_FILE:valdris> ${data})
# R-centred structures whose symbol leaves the axes to the cell: F^2 of what
# our reader makes against cctbx's own reading (cctbx).
latticore_add_python_test(structure_files_r_axes_cctbx "${CMAKE_CURRENT_SOURCE_DIR}/tests/r_axes_reference.py"
  ARGS $<TARGET_FILE:structure_dump> ${data})
# Atoms given only by their anisotropic tensor: B = 8 pi^2 U_eq through the
# reader, valdris and ionwise, against cctbx's U_eq of the same files.
latticore_add_python_test(structure_files_aniso_only_cctbx "${CMAKE_CURRENT_SOURCE_DIR}/tests/aniso_only_reference.py"
  ARGS $<TARGET_FILE:structure_dump> $<TARGET_FILE:valdris> $<TARGET_FILE:ionwise> ${data})
# Structures written by pymatgen (after spglib), cctbx (CIF and SHELX), gemmi, ASE (CIF and
# SHELX) and Open Babel, in their own dialects, through the reader, Tabrell's import, valdris,
# ionwise and Phaseport, against the writing library's structure.
latticore_add_python_test(structure_files_writer_dialects "${CMAKE_CURRENT_SOURCE_DIR}/tests/writer_dialects_reference.py"
  ARGS $<TARGET_FILE:structure_dump> $<TARGET_FILE:tabrell_import_probe> $<TARGET_FILE:valdris>
       $<TARGET_FILE:ionwise> $<TARGET_FILE:phaseport> ${data})
