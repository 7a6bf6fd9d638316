# The hardening flags that Debian builds its own packages with: fortified
# string and memory functions, stack protectors, a read-only relocation table
# bound at start, and a position-independent program. Fortification needs
# optimisation, so it is in the optimised builds (release, package and test)
# alone, and not under the sanitizers, whose checks it would stand in for.
# The Windows linker has the counterparts of the last: address space
# randomisation (with the high addresses) and no running of data.
option(QUARVELL_HARDEN "Build with the hardening flags of Debian's own packages" ON)
if(QUARVELL_HARDEN AND NOT MSVC)
  if(WIN32)
    add_link_options(LINKER:--dynamicbase LINKER:--nxcompat LINKER:--high-entropy-va)
  else()
    # Position-independent programs are most compilers' default, and then
    # there is nothing to add. Otherwise the property makes the programs PIE
    # but the static libraries PIC, whose calls between global functions go
    # through the PLT and are not inlined unless no symbol may be
    # interposed, as none can in a program (bench's 100 MB file: 68% more
    # instructions without it).
    include(CheckCXXSourceCompiles)
    check_cxx_source_compiles("#ifndef __PIE__\n#error not PIE\n#endif\nint main() {}"
                              QUARVELL_PIE_BY_DEFAULT)
    if(NOT QUARVELL_PIE_BY_DEFAULT)
      include(CheckPIESupported)
      check_pie_supported()
      set(CMAKE_POSITION_INDEPENDENT_CODE ON)
      add_compile_options(-fno-semantic-interposition)
    endif()
    add_compile_options(-fstack-protector-strong)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    if(NOT QUARVELL_SANITIZE)
      # Undefined first, as some compilers define it on their own.
      add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
                          "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
    endif()
  endif()
endif()
