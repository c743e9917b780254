# Fails where one of PROGRAMS (a ;-list) holds an AVX, AVX2 or BMI
# instruction: a build without the AVX2 search runs on every x86-64
# processor, so not one may stand anywhere in it, whatever compiled it.
# cmake -DOBJDUMP=objdump "-DPROGRAMS=a;b" -P check_no_avx2.cmake
set(vex_or_bmi ":[[:space:]]+(v[a-z0-9]+|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx)[[:space:]]|%[yz]mm")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${program}
                  COMMAND grep -E "${vex_or_bmi}"
                  OUTPUT_VARIABLE found
                  RESULTS_VARIABLE statuses)
  list(GET statuses 0 disassembled)
  list(GET statuses 1 matched)
  if(NOT disassembled EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not disassemble ${program}")
  endif()
  if(matched EQUAL 0)
    string(SUBSTRING "${found}" 0 600 found)
    message(FATAL_ERROR "${program} holds instructions beyond the x86-64 baseline:\n${found}")
  endif()
  if(NOT matched EQUAL 1)
    message(FATAL_ERROR "grep failed on the disassembly of ${program}")
  endif()
  message(STATUS "${program}: no AVX, AVX2 or BMI instruction")
endforeach()
