# What `cmake --install` puts in place, and the Debian package CPack makes of it.
#
#   <prefix>/lib/vestagon/       Vestagon, its Info file, its clip player module, its clip writer and handler
#                                lookup, vestagon-widgets, the widget plug-in and the widget kit; after an
#                                install in place also `installed-files` (what that install put in the
#                                prefix) and `uninstall`, which removes it
#   <prefix>/bin/                vestagon and vestagon-widgets, links into lib/vestagon
#   <prefix>/share/applications/ the program's entry (the handler of "vestagon" links, started over D-Bus) and
#                                the widget's launcher entry
#   <prefix>/share/dbus-1/services/  the file that starts the program for a link
#   <prefix>/share/icons/hicolor/scalable/apps/  the mark
#   <prefix>/share/vestagon/fonts/   the brand typeface, when scripts/install-fonts fetched it for this build
#
# The programs live in a folder of their own because each reads what lies beside it (the Info file, the
# plug-in); the host and the plug-in find the widget kit there through an $ORIGIN run path. The program starts
# at login only from under /usr/, /opt/ or ~/.local/, so any of those prefixes gives a complete install.
# Installing builds nothing: it takes the seven targets it installs as they were built (./run builds them), not
# every test and tool of the tree. What it installs is stripped, as a distribution's files are (the build
# folder keeps the debug information), and readable by everyone: programs 0755, shared libraries (as Debian
# has them) and the rest 0644, folders it makes 0755, whatever the umask of whoever installs or packages.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(VESTAGON_INSTALL_PROGRAM_DIR "lib/vestagon")
set(VESTAGON_INSTALL_DATA_DIR "share")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
# Stripped, as a distribution's files are. The folders the install is about to make are noted, to be made 0755
# at its end (the last rule below): some of them are made with the umask of whoever installs.
install(CODE [[
  set(CMAKE_INSTALL_DO_STRIP ON)
  set(vestagon_made_folders "")
  foreach(folder lib/vestagon bin share/applications share/dbus-1/services share/icons/hicolor/scalable/apps
                 share/vestagon/fonts)
    set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
    while(NOT EXISTS "${path}")
      list(APPEND vestagon_made_folders "${path}")
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
  endforeach()
]])

install(TARGETS Vestagon vestagon-widgets RUNTIME DESTINATION "${VESTAGON_INSTALL_PROGRAM_DIR}")
install(TARGETS vestagon-clip-writer vestagon-handler-lookup RUNTIME DESTINATION "${VESTAGON_INSTALL_PROGRAM_DIR}")
install(TARGETS vestagon_widgetkit KestraneWidgets vestagon_clipplayer LIBRARY DESTINATION "${VESTAGON_INSTALL_PROGRAM_DIR}")
install(FILES "${PROJECT_BINARY_DIR}/Kestrane/app/Vestagon.info.json" DESTINATION "${VESTAGON_INSTALL_PROGRAM_DIR}")
set_target_properties(vestagon-widgets KestraneWidgets PROPERTIES INSTALL_RPATH "$ORIGIN")

install(FILES "${PROJECT_SOURCE_DIR}/Kestrane/app/install/com.quorix.vestagon.svg"
        DESTINATION "${VESTAGON_INSTALL_DATA_DIR}/icons/hicolor/scalable/apps")

# The typeface is not in the tree: it is what scripts/install-fonts left in the cache when this was configured.
if(DEFINED ENV{VESTAGON_CACHE} AND NOT "$ENV{VESTAGON_CACHE}" STREQUAL "")
  set(vestagon_font_cache "$ENV{VESTAGON_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(vestagon_font_cache "$ENV{XDG_CACHE_HOME}/vestagon")
else()
  set(vestagon_font_cache "$ENV{HOME}/.cache/vestagon")
endif()
file(GLOB vestagon_fonts "${vestagon_font_cache}/fonts/PlusJakartaSans_*.ttf" "${vestagon_font_cache}/fonts/LICENSE*")
list(FILTER vestagon_fonts EXCLUDE REGEX "Italic")
if(vestagon_fonts)
  install(FILES ${vestagon_fonts} DESTINATION "${VESTAGON_INSTALL_DATA_DIR}/vestagon/fonts")
else()
  message(STATUS "install: no brand typeface in ${vestagon_font_cache}/fonts; the installed program uses the system sans-serif")
endif()

# The links in bin/, the desktop entries and the D-Bus service file name the installed program, so they are
# written at install time, under the prefix the install is given (and below DESTDIR for a package).
install(CODE [[
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(program "${CMAKE_INSTALL_PREFIX}/lib/vestagon/Vestagon")
  set(widgets "${CMAKE_INSTALL_PREFIX}/lib/vestagon/vestagon-widgets")

  # One argument of a desktop entry's Exec line: quoted when it holds a reserved character, "%" doubled,
  # then the file's own escape of the backslash.
  function(vestagon_exec_argument path out)
    string(REPLACE "%" "%%" value "${path}")
    if(value MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
      string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" value "${value}")
      set(value "\"${value}\"")
    endif()
    string(REPLACE "\\" "\\\\" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
  endfunction()
  # One argument of a D-Bus service file's Exec line: shell-style single quotes when it needs them.
  function(vestagon_service_argument path out)
    set(value "${path}")
    if(NOT value MATCHES "^[A-Za-z0-9/._+=:,@-]+$")
      string(REPLACE "'" "'\\''" value "${value}")
      set(value "'${value}'")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
  endfunction()

  # Writes an installed text file, 0644.
  function(vestagon_install_text path text)
    file(WRITE "${path}" "${text}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endfunction()

  vestagon_exec_argument("${program}" program_exec)
  vestagon_exec_argument("${widgets}" widgets_exec)
  vestagon_service_argument("${program}" program_service)

  set(written "")
  file(MAKE_DIRECTORY "${root}/bin")
  foreach(pair "vestagon;Vestagon" "vestagon-widgets;vestagon-widgets")
    list(GET pair 0 name)
    list(GET pair 1 target)
    file(REMOVE "${root}/bin/${name}")
    file(CREATE_LINK "../lib/vestagon/${target}" "${root}/bin/${name}" SYMBOLIC)
    list(APPEND written "${root}/bin/${name}")
  endforeach()

  vestagon_install_text("${root}/share/applications/com.quorix.vestagon.desktop"
"[Desktop Entry]
Type=Application
Name=Vestagon
Comment=Guards this computer while you are away
Exec=${program_exec} %u
Icon=com.quorix.vestagon
Terminal=false
DBusActivatable=true
Categories=Utility;Security;
MimeType=x-scheme-handler/vestagon;
")
  vestagon_install_text("${root}/share/applications/com.quorix.vestagon.widgets.desktop"
"[Desktop Entry]
Type=Application
Name=Vestagon widget
GenericName=Vestagon
Comment=Whether Vestagon is on, and any unconfirmed unlocks.
Exec=${widgets_exec}
Icon=com.quorix.vestagon
Terminal=false
Categories=Utility;Security;
")
  vestagon_install_text("${root}/share/dbus-1/services/com.quorix.vestagon.service"
"[D-BUS Service]
Name=com.quorix.vestagon
Exec=${program_service} --gapplication-service
")
  list(APPEND written "${root}/share/applications/com.quorix.vestagon.desktop"
       "${root}/share/applications/com.quorix.vestagon.widgets.desktop"
       "${root}/share/dbus-1/services/com.quorix.vestagon.service")
  foreach(file ${written})
    message(STATUS "Installing: ${file}")
  endforeach()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES ${written})

  # GIO finds the handler of a scheme only through the folder's mimeinfo.cache, not by reading the entries.
  # A package leaves that to the system's trigger; an install in place brings the cache up to date itself,
  # or adds the program's one line to it without the tool. The cache is shared, so it stays out of the
  # manifest: the uninstall brings it up to date again, or takes the program's name out of it.
  if("$ENV{DESTDIR}" STREQUAL "")
    set(applications "${root}/share/applications")
    set(cache "${applications}/mimeinfo.cache")
    set(cache_was_there FALSE)
    if(EXISTS "${cache}")
      set(cache_was_there TRUE)
    endif()
    find_program(vestagon_update_desktop_database update-desktop-database)
    if(vestagon_update_desktop_database)
      execute_process(COMMAND "${vestagon_update_desktop_database}" "${applications}" RESULT_VARIABLE updated)
    endif()
    if(NOT vestagon_update_desktop_database OR NOT updated EQUAL 0)
      set(text "")
      if(EXISTS "${cache}")
        file(READ "${cache}" text)
      endif()
      # The program goes first among the scheme's handlers, the others kept.
      if(text MATCHES "(^|\n)x-scheme-handler/vestagon=([^\n]*)")
        set(handlers "${CMAKE_MATCH_2}")
        if(NOT ";${handlers}" MATCHES ";com\\.quorix\\.vestagon\\.desktop;")
          string(REGEX REPLACE "(^|\n)x-scheme-handler/vestagon=[^\n]*"
                 "\\1x-scheme-handler/vestagon=com.quorix.vestagon.desktop;${handlers}" text "${text}")
          file(WRITE "${cache}" "${text}")
        endif()
      else()
        if(NOT text MATCHES "\\[MIME Cache\\]")
          set(text "[MIME Cache]\n${text}")
        endif()
        string(REGEX REPLACE "\\[MIME Cache\\]\n?"
               "[MIME Cache]\nx-scheme-handler/vestagon=com.quorix.vestagon.desktop;\n" text "${text}")
        file(WRITE "${cache}" "${text}")
      endif()
    endif()
    # A cache the install made is readable by everyone, as the entries it lists are, and named in the install's
    # list: the uninstall removes it once it names no handler.
    if(NOT cache_was_there AND EXISTS "${cache}")
      file(CHMOD "${cache}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      set(vestagon_made_cache "${cache}")
    endif()
  endif()
]])

# An install in place keeps its own list of what it put in the prefix, there beside the program, where neither
# a package made from this build folder (which rewrites the folder's install_manifest.txt with its staging
# paths) nor an install into another prefix can overwrite it; `<prefix>/lib/vestagon/uninstall` reads it. The
# paths are below the prefix, so that nothing outside it is ever named: the files, the handler cache when the
# install made it, and the folders it made (each with a "/" at its end). Installing again into the same prefix
# adds to the list. A package is dpkg's to remove, and carries neither.
install(CODE "set(vestagon_uninstall_script [==[${PROJECT_SOURCE_DIR}/cmake/vestagon-uninstall.sh]==])")
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    set(folder "${CMAKE_INSTALL_PREFIX}/lib/vestagon")
    set(list "${folder}/installed-files")
    set(installed "")
    if(EXISTS "${list}")
      file(STRINGS "${list}" installed)
    endif()
    file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" prefix)
    foreach(file ${CMAKE_INSTALL_MANIFEST_FILES} "${list}" "${folder}/uninstall" ${vestagon_made_cache})
      get_filename_component(parent "${file}" DIRECTORY)
      file(REAL_PATH "${parent}" parent)
      get_filename_component(name "${file}" NAME)
      file(RELATIVE_PATH relative "${prefix}" "${parent}/${name}")
      if(relative MATCHES "^\\.\\./|^/")
        message(FATAL_ERROR "install: ${file} is outside the prefix ${CMAKE_INSTALL_PREFIX}")
      endif()
      list(APPEND installed "${relative}")
    endforeach()
    # The folders it made below the prefix (not the prefix, which was named to it, nor any above it).
    foreach(made ${vestagon_made_folders})
      if(IS_DIRECTORY "${made}" AND NOT IS_SYMLINK "${made}")
        file(REAL_PATH "${made}" made)
        file(RELATIVE_PATH relative "${prefix}" "${made}")
        if(NOT relative STREQUAL "" AND NOT relative MATCHES "^\\.\\.(/|$)|^/")
          list(APPEND installed "${relative}/")
        endif()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES installed)
    list(SORT installed)
    list(JOIN installed "\n" text)
    file(WRITE "${list}" "${text}\n")
    file(CHMOD "${list}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(COPY_FILE "${vestagon_uninstall_script}" "${folder}/uninstall")
    file(CHMOD "${folder}/uninstall" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
    message(STATUS "Installing: ${list}")
    message(STATUS "Installing: ${folder}/uninstall")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${list}" "${folder}/uninstall")
    message(STATUS "To uninstall: ${folder}/uninstall")
  endif()
]])

# The folders the install made, and every folder of a package's staging tree (which cpack makes before it), are
# readable by everyone.
install(CODE [[
  if("$ENV{DESTDIR}" MATCHES "/_CPack_Packages/")
    file(GLOB_RECURSE staged LIST_DIRECTORIES true "$ENV{DESTDIR}/*")
    foreach(path "$ENV{DESTDIR}" ${staged})
      if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
        list(APPEND vestagon_made_folders "${path}")
      endif()
    endforeach()
  endif()
  foreach(folder ${vestagon_made_folders})
    if(EXISTS "${folder}")
      file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
           WORLD_EXECUTE)
    endif()
  endforeach()
]])

# The Debian package: `cpack -G DEB` in a release build folder.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vestagon")
set(CPACK_PACKAGE_VERSION "${VESTAGON_SHORT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Guards this computer while you are away")
set(CPACK_PACKAGE_CONTACT "${VESTAGON_SUPPORT_ADDRESS}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${VESTAGON_BUILD_NUMBER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
# dpkg-shlibdeps finds what the files link; what the program opens by name at run time is added from the loaders'
# own list when the package is made (cmake/VestagonPackageDepends.cmake).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/widgets")
set(CPACK_VESTAGON_LOADED_LIBRARIES "${VESTAGON_LOADED_LIBRARIES}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/VestagonPackageDepends.cmake")
# desktop-file-utils brings the folder's handler cache up to date, so that links find the program before it first ran.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Photographs whoever unlocks the computer while the guard is on, asks for the owner's proof, and keeps every\n unconfirmed unlock. Starts at login once turned on.")
include(CPack)
