# The Python package: Cython extension modules beside libthermocore.so, which
# they find through their run path.
find_package(Python 3.11 REQUIRED COMPONENTS Interpreter Development.Module)
find_program(CYTHON_EXECUTABLE NAMES cython cython3 REQUIRED)

set_target_properties(thermocore PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS thermocore LIBRARY DESTINATION equilix)

function(equilix_cython_module name)
  set(pyx ${CMAKE_CURRENT_SOURCE_DIR}/equilix/${name}.pyx)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/equilix_${name}.cpp)
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${CYTHON_EXECUTABLE} -3 --cplus -I ${CMAKE_CURRENT_SOURCE_DIR}/engine
            --module-name equilix.${name} ${pyx} -o ${cpp}
    DEPENDS ${pyx} ${ARGN}
    COMMENT "Cython equilix.${name}")
  python_add_library(${name} MODULE WITH_SOABI ${cpp})
  target_link_libraries(${name} PRIVATE thermocore)
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN" CXX_VISIBILITY_PRESET default)
  install(TARGETS ${name} LIBRARY DESTINATION equilix)
endfunction()

file(GLOB EQUILIX_PXD CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/equilix/*.pxd)
foreach(module basic friendly)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/equilix/${module}.pyx)
    # The files a module's .pyx includes (include "<module>_*.pxi").
    file(GLOB included CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/equilix/${module}_*.pxi)
    equilix_cython_module(${module} ${EQUILIX_PXD} ${included})
  endif()
endforeach()
