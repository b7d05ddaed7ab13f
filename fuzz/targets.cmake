# The fuzz targets: <name>_fuzz.cpp in this folder defines LLVMFuzzerTestOneInput. The
# libFuzzer build (fuzz/CMakeLists.txt) and the regression runners of the normal build
# (tests/fuzz) both take their list from here.
set(PATCHDESK_FUZZ_TARGETS bk_dat_lib_content chunk_container zlib_inflate index_ini read_catalogue)
set(PATCHDESK_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

# patchdesk_fuzz_target(EXE NAME): the program EXE built from target NAME and its helpers;
# the caller adds the entry point (libFuzzer's or the regression driver).
function(patchdesk_fuzz_target exe name)
  add_executable(${exe} ${PATCHDESK_FUZZ_DIR}/${name}_fuzz.cpp ${PATCHDESK_FUZZ_DIR}/fuzz_file.cpp ${ARGN})
  target_include_directories(${exe} PRIVATE ${PATCHDESK_FUZZ_DIR} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${exe} PRIVATE library)
endfunction()
