#include "testcert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {
// Turns an OpenSSL free function into a unique_ptr deleter.
template <typename T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// The certificate is passed as both issuer and subject, as fits a self-signed one. The extension
// is appended at the end (-1), then this copy is freed, since X509_add_ext stores its own.
void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The file is closed before the write result is checked, so it is closed on failure too. A failed
// open or write throws with the path.
void writePem(const std::string& path, const std::function<int(FILE*)>& write) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    const int ok = write(f);
    std::fclose(f);
    if (!ok) throw std::runtime_error("cannot write " + path);
}
}  // namespace

TestCertificate makeTestCertificate(const std::string& dir, const std::string& name) {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) throw std::runtime_error("key generation");
    CertPtr cert(X509_new());
    // Version value 2 means X.509 version 3, which the extensions need.
    X509_set_version(cert.get(), 2);
    // Counts up across calls in one process, so two certificates made in one run get different
    // serial numbers.
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Valid from one hour before now to 24 hours after.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), subject);
    // CA:TRUE lets the .crt file act as the CA bundle that trusts this certificate.
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) throw std::runtime_error("certificate signing");

    TestCertificate out{dir + "/" + name + ".crt", dir + "/" + name + ".key"};
    writePem(out.certFile, [&](FILE* f) { return PEM_write_X509(f, cert.get()); });
    writePem(out.keyFile, [&](FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return out;
}
