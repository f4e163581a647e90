# The widget kit and the widget host.
#
# vestagon_widgetkit: platform/runtime, platform/foundation, platform/ui, platform/widgets and shared/ built
# once more as one shared library, which the host and every plug-in link, so that the views a plug-in makes
# cross into the host with one copy of their types and state. vestagon-widgets: the host program, with the
# Qt host of platform/host compiled in, beside the plug-ins it loads.
set(VESTAGON_WIDGETS_DIR "${PROJECT_BINARY_DIR}/widgets")

set(kit_sources "")
foreach(part platform_runtime platform_foundation platform_ui platform_widgets vestagon_shared)
  get_target_property(part_sources ${part} SOURCES)
  list(APPEND kit_sources ${part_sources})
endforeach()
add_library(vestagon_widgetkit SHARED ${kit_sources})
target_include_directories(vestagon_widgetkit PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(vestagon_widgetkit PUBLIC Qt6::Core Threads::Threads nlohmann_json::nlohmann_json OpenSSL::Crypto
  ICU::uc ICU::i18n)
get_target_property(kit_definitions platform_foundation COMPILE_DEFINITIONS)
if(kit_definitions)
  target_compile_definitions(vestagon_widgetkit PRIVATE ${kit_definitions})
endif()
set_target_properties(vestagon_widgetkit PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${VESTAGON_WIDGETS_DIR}")
vestagon_common(vestagon_widgetkit)

file(GLOB host_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
get_target_property(qt_host_sources platform_host SOURCES)
# Widgets play no clips: the clip player's view and its multimedia libraries stay out of the host.
list(FILTER qt_host_sources EXCLUDE REGEX "/ClipPlayerView\\.cpp$")
pkg_check_modules(WIDGET_HOST_GIO REQUIRED IMPORTED_TARGET gio-2.0)
# The host ends cleanly on SIGTERM through the program's signalfd reader, leaves an installed copy's launcher
# entry alone when it runs from a build folder, and opens links through the handler lookup's program.
add_executable(vestagon-widgets ${host_sources} ${qt_host_sources}
  "${PROJECT_SOURCE_DIR}/platform/system/TerminationSignals.cpp"
  "${PROJECT_SOURCE_DIR}/platform/system/InstalledCopy.cpp" "${PROJECT_SOURCE_DIR}/platform/system/DesktopEntry.cpp"
  "${PROJECT_SOURCE_DIR}/platform/system/HandlerLookup.cpp")
target_include_directories(vestagon-widgets PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(vestagon-widgets PRIVATE vestagon_widgetkit Qt6::Widgets Qt6::DBus PkgConfig::WIDGET_HOST_GIO
  ${CMAKE_DL_LIBS})
set_target_properties(vestagon-widgets PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${VESTAGON_WIDGETS_DIR}")
add_dependencies(vestagon-widgets vestagon-handler-lookup)
target_compile_definitions(vestagon-widgets PRIVATE
  VESTAGON_HANDLER_LOOKUP_NAME="$<TARGET_FILE_NAME:vestagon-handler-lookup>"
  VESTAGON_HANDLER_LOOKUP_BUILT="$<TARGET_FILE:vestagon-handler-lookup>")
vestagon_common(vestagon-widgets)

