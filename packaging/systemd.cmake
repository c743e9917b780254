# The systemd units (packaging/systemd/) under the prefix's lib/systemd/system
# and the program of the steps around their run, service-step, under
# lib/logtally. The programs' paths in the service unit are configured when
# it is installed, from the prefix of that install: `cmake --install --prefix
# DIR` gets DIR's, the package /usr's.
set(systemd_sources ${PROJECT_SOURCE_DIR}/packaging/systemd)
set(systemd_configured ${PROJECT_BINARY_DIR}/systemd)
install(TARGETS service_step RUNTIME DESTINATION lib/logtally)
install(CODE "
  set(LOGTALLY_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(LOGTALLY_SERVICE_STEP \"\${CMAKE_INSTALL_PREFIX}/lib/logtally/service-step\")
  configure_file(${systemd_sources}/logtally@.service.in ${systemd_configured}/logtally@.service @ONLY)
  file(INSTALL ${systemd_configured}/logtally@.service ${systemd_sources}/logtally@.timer
               ${systemd_sources}/logtally@.path
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${systemd_sources}/logtally@.service.in)

# The package tells a running systemd of its units after install and after
# removal (read by include(CPack) in packaging/package.cmake).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${systemd_sources}/postinst ${systemd_sources}/postrm)
