#pragma once
// Files of this build the release tests package and run.

#include <QString>

namespace release_paths {

QString program();        // the brevolan program
QString dataDir();        // its data/ folder (assets, product-version)
QString updateTestApp();  // the update test's application library
QString updateTestKey();  // the private key of the publisher key that library carries
QString updateTestPublicKey(); // and that public key

} // namespace release_paths
