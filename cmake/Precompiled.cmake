# One precompiled header for every library, program and test: the common Qt
# headers are parsed once per build, not once per source. QtTest stays out:
# it depends on macros Qt defines differently for each test's folder, which
# would make the compiler refuse the shared header.
option(CORVINA_PRECOMPILED_HEADERS "Precompile the common Qt headers" ON)

# Every library, program and test below dir that has no precompiled header
# of its own reuses corvina_common's (object libraries are plain C++ helpers).
function(corvina_reuse_pch dir)
  if(NOT CORVINA_PRECOMPILED_HEADERS)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$" OR t STREQUAL corvina_common)
      continue()
    endif()
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    if(NOT reuse AND NOT own)
      target_precompile_headers(${t} REUSE_FROM corvina_common)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    corvina_reuse_pch(${sub})
  endforeach()
endfunction()
