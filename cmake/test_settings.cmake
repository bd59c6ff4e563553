# The end-to-end tests' configuration: loopback hosts (the tests' servers
# choose their ports at run time and are named through the environment) and
# the test keys. Only character-app-test.exe is linked with it.
function(torva_test_settings out)
  set(TORVA_SETTINGS_NAME test)
  set(TORVA_SETTINGS_TEST true)
  set(TORVA_CONTENT_API_BASE "http://127.0.0.1:9/v1")
  set(TORVA_ASSET_BASE "http://127.0.0.1:9")
  set(TORVA_CAPTURE_HOST "http://127.0.0.1:9")
  set(TORVA_ANALYTICS_KEY "phc_TorvaEndToEndTestKeyNotForTheProduct00000000")
  # The base64 of tests/fixtures/update/test-key.pub, as the setting holds a key.
  execute_process(COMMAND base64 -w0 ${CMAKE_SOURCE_DIR}/tests/fixtures/update/test-key.pub
                  OUTPUT_VARIABLE key OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(TORVA_UPDATER_PUBLIC_KEY "${key}")
  configure_file(${CMAKE_SOURCE_DIR}/src/core/build_settings.cpp.in ${out} @ONLY)
endfunction()
torva_test_settings(${CMAKE_BINARY_DIR}/generated/build_settings_test.cpp)
