# cmake -DNM=nm -DEXE=program.exe -DDEFS=dir -P CheckDelayLoads.cmake: fails when a function
# named in one of the delay-load definitions in DEFS is imported by EXE (its __imp_ slot is
# there) while its loading stub is gone (the stub's symbol is left absolute, at 0): a call
# would jump to address 0.
execute_process(COMMAND ${NM} ${EXE} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
file(GLOB defs ${DEFS}/*.def)
set(delayed)
foreach(def ${defs})
  file(STRINGS ${def} lines REGEX "@[0-9]+$")
  list(APPEND delayed ${lines})
endforeach()
string(REGEX MATCHALL "[0-9a-f]+ A _[A-Za-z0-9_]+@[0-9]+" dropped "${symbols}")
set(broken)
foreach(entry ${dropped})
  string(REGEX REPLACE "^[0-9a-f]+ A _" "" name "${entry}")
  list(FIND delayed ${name} index)
  if(index GREATER -1 AND symbols MATCHES " I __imp__${name}\n")
    list(APPEND broken ${name})
  endif()
endforeach()
if(broken)
  message(FATAL_ERROR "${EXE}: delay-loaded functions without their loading stub: ${broken}")
endif()
