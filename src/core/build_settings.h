// The hosts and keys this build talks to. They are build settings (CMake
// cache variables of the same names), compiled into one small file that the
// program links: the product's values by default. The end-to-end tests link
// the same program a second time with the test configuration's file
// (loopback hosts, test keys); the product is never given test values.
#pragma once

namespace torva::build {

// The maker's content service, an HTTPS base URL ending in "/v1".
extern const char* const content_api_base;
// Where update feeds and packages live.
extern const char* const asset_base;
// The analytics capture host and the project key sent with every batch.
extern const char* const capture_host;
extern const char* const analytics_key;
// The base64 text of a minisign public key; empty turns updates off.
extern const char* const updater_public_key;
// The test configuration: its hosts may be pointed elsewhere from the
// environment (the tests' servers choose their ports at run time).
extern const bool test_build;

}  // namespace torva::build
