# The third-party libraries, as the same targets in both builds:
#   deps::dav1d  deps::sodium  deps::spng (with zlib)  deps::ffmpeg  deps::curl
# Natively they come from Debian's -dev packages through pkg-config. The
# Windows build links the static archives that scripts/win-deps.sh built; its
# prefix is TORVA_WIN_DEPS (cache variable or environment).
include_guard(GLOBAL)

if(WIN32)
  set(TORVA_WIN_DEPS "$ENV{TORVA_WIN_DEPS}" CACHE PATH
      "Prefix of the Windows libraries built by scripts/win-deps.sh")
  if(NOT TORVA_WIN_DEPS)
    message(FATAL_ERROR
      "TORVA_WIN_DEPS is not set. Build the Windows libraries first and pass their prefix:\n"
      "  cmake --preset windows -DTORVA_WIN_DEPS=\"$(scripts/win-deps.sh)\"")
  endif()
  if(NOT EXISTS "${TORVA_WIN_DEPS}/.torva-win-deps-complete")
    message(FATAL_ERROR
      "TORVA_WIN_DEPS (${TORVA_WIN_DEPS}) is not a finished prefix of scripts/win-deps.sh; "
      "run the script and pass the path it prints.")
  endif()

  # Paths are spelled out rather than searched for: a search could find
  # libz.dll.a or another import library beside the mingw runtime.
  function(_torva_win_archive target name)
    set(archive "${TORVA_WIN_DEPS}/lib/lib${name}.a")
    if(NOT EXISTS "${archive}")
      message(FATAL_ERROR "${archive} is missing; rebuild the prefix with scripts/win-deps.sh")
    endif()
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
      IMPORTED_LOCATION "${archive}"
      INTERFACE_INCLUDE_DIRECTORIES "${TORVA_WIN_DEPS}/include")
  endfunction()

  _torva_win_archive(deps::dav1d dav1d)

  # Without SODIUM_STATIC the headers declare every function dllimport.
  _torva_win_archive(deps::sodium sodium)
  set_target_properties(deps::sodium PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)

  _torva_win_archive(deps::zlib z)
  _torva_win_archive(deps::spng spng)
  set_target_properties(deps::spng PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC
    INTERFACE_LINK_LIBRARIES deps::zlib)

  # Static archives resolve left to right, so each library comes before the
  # ones it calls. The system libraries are the ones this FFmpeg build's own
  # .pc files list; libatomic stays static because the final link is -static.
  _torva_win_archive(deps::avutil avutil)
  set_target_properties(deps::avutil PROPERTIES
    INTERFACE_LINK_LIBRARIES "bcrypt;user32;ole32;atomic")
  _torva_win_archive(deps::swresample swresample)
  set_target_properties(deps::swresample PROPERTIES
    INTERFACE_LINK_LIBRARIES deps::avutil)
  _torva_win_archive(deps::avcodec avcodec)
  set_target_properties(deps::avcodec PROPERTIES
    INTERFACE_LINK_LIBRARIES "deps::swresample;deps::avutil")
  _torva_win_archive(deps::avformat avformat)
  set_target_properties(deps::avformat PROPERTIES
    INTERFACE_LINK_LIBRARIES "deps::avcodec;deps::swresample;deps::avutil")

  add_library(deps::ffmpeg INTERFACE IMPORTED GLOBAL)
  set_target_properties(deps::ffmpeg PROPERTIES
    INTERFACE_LINK_LIBRARIES
      "deps::avformat;deps::avcodec;deps::swresample;deps::avutil")

  # libcurl with Schannel; the system libraries are the ones its libcurl.pc
  # lists. Without CURL_STATICLIB the headers declare every function
  # dllimport.
  _torva_win_archive(deps::curl curl)
  set_target_properties(deps::curl PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "deps::zlib;bcrypt;advapi32;crypt32;ws2_32")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TORVA_PC_DAV1D REQUIRED IMPORTED_TARGET GLOBAL dav1d>=1.0)
  pkg_check_modules(TORVA_PC_SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium>=1.0.18)
  # zlib is named too so that both builds hand it to whoever links spng.
  pkg_check_modules(TORVA_PC_SPNG REQUIRED IMPORTED_TARGET GLOBAL spng>=0.7 zlib)
  pkg_check_modules(TORVA_PC_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL
    libavformat>=59 libavcodec>=59 libswresample>=4 libavutil>=57)

  pkg_check_modules(TORVA_PC_CURL REQUIRED IMPORTED_TARGET GLOBAL libcurl>=7.88)

  foreach(lib dav1d sodium spng ffmpeg curl)
    string(TOUPPER ${lib} upper)
    add_library(deps::${lib} INTERFACE IMPORTED GLOBAL)
    set_target_properties(deps::${lib} PROPERTIES
      INTERFACE_LINK_LIBRARIES PkgConfig::TORVA_PC_${upper})
  endforeach()
endif()
