// install_root_cert: adds a CA certificate (DER or PEM file) to the local machine's Root
// store of this Wine prefix or Windows machine, as a device owner installs one, so that
// WinINet trusts the servers it issued. --remove takes it out again.
//
//   install_root_cert.exe [--remove] CERT-FILE
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool ReadFileBytes(const wchar_t* path, std::vector<BYTE>* bytes) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  BYTE buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  fclose(f);
  return true;
}

// A PEM file's certificate as DER; DER as it is.
std::vector<BYTE> ToDer(const std::vector<BYTE>& file) {
  const char* text = reinterpret_cast<const char*>(file.data());
  const DWORD length = static_cast<DWORD>(file.size());
  DWORD size = 0;
  if (!CryptStringToBinaryA(text, length, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
    return file;
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(text, length, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr))
    return file;
  der.resize(size);
  return der;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool remove = argc == 3 && std::wstring(argv[1]) == L"--remove";
  if (argc != 2 && !remove) {
    std::fprintf(stderr, "usage: install_root_cert.exe [--remove] CERT-FILE\n");
    return 2;
  }
  const wchar_t* path = argv[argc - 1];
  std::vector<BYTE> file;
  if (!ReadFileBytes(path, &file)) {
    std::fprintf(stderr, "install_root_cert: cannot read %ls\n", path);
    return 1;
  }
  const std::vector<BYTE> der = ToDer(file);
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) {
    std::fprintf(stderr, "install_root_cert: cannot open the Root store (error %lu)\n", GetLastError());
    return 1;
  }
  PCCERT_CONTEXT added = nullptr;
  BOOL ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                             CERT_STORE_ADD_REPLACE_EXISTING, &added);
  DWORD status = GetLastError();
  if (ok && remove) {
    ok = CertDeleteCertificateFromStore(added);  // frees the context
    status = GetLastError();
    added = nullptr;
  }
  if (added) CertFreeCertificateContext(added);
  CertCloseStore(store, 0);
  if (!ok) {
    std::fprintf(stderr, "install_root_cert: %ls is not a certificate the store takes (error %lu)\n", path, status);
    return 1;
  }
  return 0;
}
