# The shared libraries the program opens by name when a feature first needs them (platform/foundation/
# LoadedLibrary.h) instead of linking them, so that dpkg-shlibdeps never sees them. This is their one list:
# each loader is compiled with its sonames (VESTAGON_SONAME_<NAME>), and the Debian package declares the
# package that holds each one, in Depends when the guard's own work needs it or a shipped file links it, and in
# Recommends when its absence only switches a feature off (README.md, "Installing and uninstalling", says which).
#
#   vestagon_loaded_library(<NAME> <soname> <Depends|Recommends>)
#   vestagon_soname_definitions(<target> <NAME>...)    the loader's private VESTAGON_SONAME_<NAME> definitions
#
# VESTAGON_LOADED_LIBRARIES then holds "<soname>|<field>" for each, in the order given.
set(VESTAGON_LOADED_LIBRARIES "")

function(vestagon_loaded_library name soname field)
  if(NOT field MATCHES "^(Depends|Recommends)$")
    message(FATAL_ERROR "loaded library ${soname}: ${field} is neither Depends nor Recommends")
  endif()
  set(VESTAGON_SONAME_${name} "${soname}" PARENT_SCOPE)
  set(VESTAGON_LOADED_LIBRARIES ${VESTAGON_LOADED_LIBRARIES} "${soname}|${field}" PARENT_SCOPE)
endfunction()

function(vestagon_soname_definitions target)
  foreach(name ${ARGN})
    if(NOT VESTAGON_SONAME_${name})
      message(FATAL_ERROR "${target}: no loaded library ${name} in cmake/VestagonLoadedLibraries.cmake")
    endif()
    target_compile_definitions(${target} PRIVATE VESTAGON_SONAME_${name}="${VESTAGON_SONAME_${name}}")
  endforeach()
endfunction()

# FFmpeg's majors are those of the headers compiled against (their pkg-config versions; FFmpegLibrary.cpp
# checks the headers agree): another major is another interface.
function(vestagon_ffmpeg_soname library out)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_lib${library}_VERSION}")
  if(major STREQUAL "")
    message(FATAL_ERROR "no version of lib${library} from pkg-config")
  endif()
  set(${out} "lib${library}.so.${major}" PARENT_SCOPE)
endfunction()

# Every request to the web service: the sign-in, the alerts, the check-ins, the vault.
vestagon_loaded_library(CURL "libcurl.so.4" Depends)
# The power and lid alarm's sound (read from its file, then played through the sound server), and the sound
# of clips. An alarm without them would go off in silence.
vestagon_loaded_library(PULSE "libpulse.so.0" Depends)
vestagon_loaded_library(PULSE_SIMPLE "libpulse-simple.so.0" Depends)
vestagon_loaded_library(SNDFILE "libsndfile.so.1" Depends)
# Clips: recording, converting and reading them. Without FFmpeg no clip is made; the photos still are. libavutil
# alone is in Depends: the clip player's module links it (to quiet FFmpeg's own output), so the package needs it
# whether or not a clip is ever made.
foreach(library avutil swresample swscale avcodec avformat)
  vestagon_ffmpeg_soname(${library} soname)
  string(TOUPPER "${library}" name)
  set(field Recommends)
  if(library STREQUAL "avutil")
    set(field Depends)
  endif()
  vestagon_loaded_library(${name} "${soname}" ${field})
endforeach()
