#pragma once
#include <string>

// A self-signed certificate for 127.0.0.1 and localhost, made at run time.
struct TestCertificate {
    std::string certFile;  // PEM, also usable as a CA bundle that trusts it
    std::string keyFile;   // PEM private key
};

// Writes "<name>.crt" and "<name>.key" into dir; throws std::runtime_error.
TestCertificate makeTestCertificate(const std::string& dir, const std::string& name);
