#include "password/pass_store.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdlib>
#include <vector>

#include "shared/codepage.h"
#include "shared/file_bytes.h"
#include "shared/handles.h"
#include "shared/retry.h"
#include "shared/text.h"

namespace tavrin {

namespace {

// A legacy record holds at most 32,767 double-byte characters and its quotes.
constexpr DWORD kMax_Record_Read = 70000;
// A record asking for more rounds than this is taken as damaged: it would
// freeze the gate for minutes, and this program never writes one.
constexpr std::uint64_t kMax_Iterations = 10ull * kPass_Iterations;
// HMAC-SHA256 hashes a key longer than its 64-byte block down to its digest.
constexpr std::size_t kHmac_Block = 64;

std::optional<short> Ansi_Code(wchar_t c) {
  const auto bytes = To_Cp932(std::wstring_view(&c, 1));
  if (!bytes) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes->data());
  if (bytes->size() == 1) return static_cast<short>(b[0]);
  if (bytes->size() == 2) return static_cast<short>(static_cast<std::uint16_t>(b[0] << 8 | b[1]));
  return std::nullopt;
}

// The character of a code page 932 code, when the code names one that maps back to it.
std::optional<wchar_t> Ansi_Char(short code) {
  const auto u = static_cast<std::uint16_t>(code);
  std::string bytes;
  if (u > 0xFF) bytes.push_back(static_cast<char>(u >> 8));
  bytes.push_back(static_cast<char>(u & 0xFF));
  const auto text = From_Cp932(bytes);
  if (!text || text->size() != 1) return std::nullopt;
  const auto back = To_Cp932(*text);
  if (!back || *back != bytes) return std::nullopt;
  return (*text)[0];
}

int Leading_Digit(short code) {
  int v = std::abs(static_cast<int>(code));
  while (v >= 10) v /= 10;
  return v;
}

bool Same_Bytes(std::span<const unsigned char> a, std::span<const unsigned char> b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool Same_Text(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  wchar_t diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<wchar_t>(a[i] ^ b[i]);
  return diff == 0;
}

std::span<const unsigned char> Bytes_Of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

struct Parsed_Record {
  std::uint64_t iterations = 0;
  std::string salt;
  std::string hash;
};

std::optional<Parsed_Record> Parse_Hash_Record(std::string_view record) {
  if (record.substr(0, kPass_Hash_Prefix.size()) != kPass_Hash_Prefix) return std::nullopt;
  std::string_view rest = record.substr(kPass_Hash_Prefix.size());
  if (rest.substr(0, 2) != "i=") return std::nullopt;
  rest.remove_prefix(2);
  Parsed_Record parsed;
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    parsed.iterations = parsed.iterations * 10 + static_cast<unsigned>(rest[digits] - '0');
    if (parsed.iterations > kMax_Iterations) return std::nullopt;
    ++digits;
  }
  if (digits == 0 || parsed.iterations == 0 || digits >= rest.size() || rest[digits] != '$') return std::nullopt;
  rest.remove_prefix(digits + 1);
  const std::size_t dollar = rest.find('$');
  if (dollar == std::string_view::npos) return std::nullopt;
  auto salt = Base64_Decode(rest.substr(0, dollar));
  auto hash = Base64_Decode(rest.substr(dollar + 1));
  if (!salt || !hash || salt->empty() || hash->size() != kPass_Hash_Bytes) return std::nullopt;
  parsed.salt = std::move(*salt);
  parsed.hash = std::move(*hash);
  return parsed;
}

bool Sha256(std::span<const unsigned char> data, unsigned char (&digest)[kPass_Hash_Bytes]) {
  Algorithm_Closer alg;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&alg.h, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return false;
  Hash_Closer hash;
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(alg.h, &hash.h, nullptr, 0, nullptr, 0, 0))) return false;
  // CNG takes the data as a writable pointer but does not write it.
  return BCRYPT_SUCCESS(
             ::BCryptHashData(hash.h, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), 0)) &&
         BCRYPT_SUCCESS(::BCryptFinishHash(hash.h, digest, sizeof(digest), 0));
}

}  // namespace

void Pass_Scramble(std::wstring& text, std::wstring_view key) {
  if (key.empty()) return;
  // Positions count in a signed 16-bit integer: nothing past 32,767.
  const std::size_t n = text.size() < 32767 ? text.size() : 32767;
  for (std::size_t i = 0; i < n; ++i) {
    const auto key_code = Ansi_Code(key[i % key.size()]);
    if (!key_code) continue;
    const int mask = Leading_Digit(*key_code);
    const auto code = Ansi_Code(text[i]);
    if (!code) continue;
    if (const auto changed = Ansi_Char(static_cast<short>(*code ^ mask))) text[i] = *changed;
  }
}

void Pass_Scramble() { Pass_Scramble(tavr_b::Pass_Work, kPass_Key); }

std::string Record_Field(std::string_view bytes) {
  const std::size_t eol = bytes.find_first_of("\r\n");
  const std::string_view line = bytes.substr(0, eol);
  if (!line.empty() && line[0] == '"') {
    // A quoted field may hold a comma; it ends at the closing quote.
    const std::size_t close = bytes.find('"', 1);
    return std::string(close == std::string_view::npos ? line.substr(1) : bytes.substr(1, close - 1));
  }
  return std::string(line.substr(0, line.find(',')));
}

namespace {

// Whether the bytes hold a record as this program or an earlier version
// writes it: a non-empty first field in the code page, without control
// characters (a password typed at the gate has none, and the scrambler keeps
// a code within its block of sixteen); quoted and closed on its line, or a
// bare hashed record.
bool Well_Formed(std::string_view bytes, const std::string& field, const std::optional<std::wstring>& text) {
  if (field.empty() || !text) return false;
  if (bytes[0] == '"') {
    const std::size_t close = bytes.find('"', 1);
    const std::size_t eol = bytes.find_first_of("\r\n");
    if (close == std::string_view::npos || (eol != std::string_view::npos && close > eol)) return false;
  } else if (!field.starts_with(kPass_Hash_Prefix)) {
    return false;
  }
  for (const wchar_t c : *text)
    if (c < 0x20) return false;
  return true;
}

// The field of the password file; nothing when the file cannot be read, with
// `error` set (the open is tried again while another program holds it).
// `well_formed`, when given, tells whether the file holds a record at all.
std::optional<std::wstring> Read_Field_Checked(const std::wstring& path, DWORD& error, bool* well_formed = nullptr) {
  error = ERROR_SUCCESS;
  File_Handle file;
  const bool opened = Retry_While_Busy([&] {
    file.Reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
  });
  if (!opened) {
    error = ::GetLastError();
    return std::nullopt;
  }
  std::string bytes(kMax_Record_Read, '\0');
  DWORD got = 0;
  if (!::ReadFile(file.Get(), bytes.data(), kMax_Record_Read, &got, nullptr)) {
    error = ::GetLastError();
    Wipe(bytes);
    return std::nullopt;
  }
  bytes.resize(got);
  std::string field = Record_Field(bytes);
  auto text = From_Cp932(field);
  if (well_formed) *well_formed = Well_Formed(bytes, field, text);
  Wipe(bytes);
  Wipe(field);
  return text ? std::move(*text) : std::wstring();
}

bool Is_Absent_Error(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

std::wstring Read_Pass_Field(const std::wstring& path) {
  DWORD error = 0;
  auto field = Read_Field_Checked(path, error);
  return field ? std::move(*field) : std::wstring();
}

bool Pass_File_Present(const std::wstring& path) {
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  // A folder that cannot be looked into may hold the file.
  return !Is_Absent_Error(::GetLastError());
}

bool Pbkdf2_Sha256(std::span<const unsigned char> password, std::span<const unsigned char> salt,
                   std::uint64_t iterations, std::span<unsigned char> out) {
  if (password.size() > kHmac_Block) {
    // The digest is the key HMAC would use in every round anyway: taken once
    // here, the same result costs the same whatever the password's length
    // (the platform's HMAC may hash the long key again at every round).
    unsigned char digest[kPass_Hash_Bytes] = {};
    const bool ok = Sha256(password, digest) && Pbkdf2_Sha256(digest, salt, iterations, out);
    ::SecureZeroMemory(digest, sizeof(digest));
    return ok;
  }
  Algorithm_Closer prf;
  if (!BCRYPT_SUCCESS(
          ::BCryptOpenAlgorithmProvider(&prf.h, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
    return false;
  // CNG takes the buffers as writable pointers but does not write them.
  return BCRYPT_SUCCESS(::BCryptDeriveKeyPBKDF2(
      prf.h, const_cast<PUCHAR>(password.data()), static_cast<ULONG>(password.size()),
      const_cast<PUCHAR>(salt.data()), static_cast<ULONG>(salt.size()), iterations, out.data(),
      static_cast<ULONG>(out.size()), 0));
}

std::optional<std::string> Pass_Hash_Record(std::wstring_view password, std::span<const unsigned char> salt,
                                            std::uint32_t iterations) {
  auto utf8 = To_Utf8(password);
  if (!utf8) return std::nullopt;
  unsigned char hash[kPass_Hash_Bytes] = {};
  const bool ok = Pbkdf2_Sha256(Bytes_Of(*utf8), salt, iterations, hash);
  Wipe(*utf8);
  if (!ok) return std::nullopt;
  std::string record(kPass_Hash_Prefix);
  record += "i=" + std::to_string(iterations) + "$" + Base64_Encode(salt) + "$" + Base64_Encode(hash);
  ::SecureZeroMemory(hash, sizeof(hash));
  return record;
}

bool Verify_Hash_Record(std::wstring_view password, std::string_view record) {
  const auto parsed = Parse_Hash_Record(record);
  if (!parsed) return false;
  auto utf8 = To_Utf8(password);
  if (!utf8) return false;
  unsigned char hash[kPass_Hash_Bytes] = {};
  const bool derived = Pbkdf2_Sha256(Bytes_Of(*utf8), Bytes_Of(parsed->salt), parsed->iterations, hash);
  Wipe(*utf8);
  const bool same = derived && Same_Bytes(hash, Bytes_Of(parsed->hash));
  ::SecureZeroMemory(hash, sizeof(hash));
  return same;
}

namespace {
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64_Encode(std::span<const unsigned char> bytes) {
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    out += {kB64[v >> 18], kB64[v >> 12 & 63], kB64[v >> 6 & 63], kB64[v & 63]};
  }
  if (bytes.size() - i == 1) {
    const unsigned v = bytes[i] << 16;
    out += {kB64[v >> 18], kB64[v >> 12 & 63]};
  } else if (bytes.size() - i == 2) {
    const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8;
    out += {kB64[v >> 18], kB64[v >> 12 & 63], kB64[v >> 6 & 63]};
  }
  return out;
}

std::optional<std::string> Base64_Decode(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (const char c : text) {
    const char* p = c ? std::char_traits<char>::find(kB64, 64, c) : nullptr;
    if (!p) return std::nullopt;
    acc = (acc << 6 | static_cast<unsigned>(p - kB64)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>(acc >> bits & 0xFF));
    }
  }
  // Only the canonical form: the bits left over must be zero.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

std::wstring Pass_Temp_Path(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::size_t dot = path.find_last_of(L'.');
  const bool has_ext = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
  return (has_ext ? path.substr(0, dot) : path) + L".tmp";
}

bool Store_Password(std::wstring_view password, const std::wstring& path, std::uint32_t iterations,
                    Replace_Mode mode) {
  tavr_b::Pass_Work.assign(password);
  unsigned char salt[kPass_Salt_Bytes] = {};
  std::optional<std::string> record;
  if (BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, salt, sizeof(salt), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    record = Pass_Hash_Record(tavr_b::Pass_Work, salt, iterations);
  Wipe(tavr_b::Pass_Work);
  if (!record) {
    // A lone surrogate has no UTF-8 form; otherwise the platform refused.
    auto utf8 = To_Utf8(password);
    const DWORD error = utf8 ? ERROR_INTERNAL_ERROR : ERROR_NO_UNICODE_TRANSLATION;
    if (utf8) Wipe(*utf8);
    ::SetLastError(error);
    return false;
  }
  const std::string bytes = "\"" + *record + "\"\r\n";
  return Replace_File(path, Pass_Temp_Path(path), bytes, mode) == Replace_Result::Replaced;
}

Pass_Check Check_Password_File(std::wstring_view entered, const std::wstring& path, DWORD& error,
                               std::uint32_t upgrade_iterations) {
  bool well_formed = false;
  std::optional<std::wstring> read = Read_Field_Checked(path, error, &well_formed);
  if (!read) {
    // A file gone since the start holds no password; anything else is a
    // file that is there but cannot be read.
    if (Is_Absent_Error(error)) return Pass_Check::Refused;
    return Pass_Check::Unreadable;
  }
  std::wstring field = std::move(*read);
  if (!well_formed) {
    Wipe(field);
    return Pass_Check::Damaged;
  }
  bool accepted = false;
  if (field.starts_with(std::wstring(kPass_Hash_Prefix.begin(), kPass_Hash_Prefix.end()))) {
    // The hashed form is plain ASCII; anything else in it is damage, and so
    // is a record that does not parse (cut short, bad base64, a round count
    // this program never writes).
    std::string record;
    bool ascii = true;
    for (const wchar_t c : field) {
      ascii = ascii && c < 0x80;
      record.push_back(static_cast<char>(c & 0x7F));
    }
    const bool parses = ascii && Parse_Hash_Record(record).has_value();
    accepted = parses && Verify_Hash_Record(entered, record);
    Wipe(record);
    Wipe(field);
    if (!parses) return Pass_Check::Damaged;
    return accepted ? Pass_Check::Accepted : Pass_Check::Refused;
  }
  tavr_b::Pass_Work = field;
  Wipe(field);
  Pass_Scramble();
  // An empty stored password (an empty file or record) refuses all.
  accepted = !tavr_b::Pass_Work.empty() && Same_Text(entered, tavr_b::Pass_Work);
  Wipe(tavr_b::Pass_Work);
  if (accepted && upgrade_iterations > 0) Store_Password(entered, path, upgrade_iterations);
  return accepted ? Pass_Check::Accepted : Pass_Check::Refused;
}

bool Pass_Record_Sound(std::string_view bytes) {
  bytes = bytes.substr(0, kMax_Record_Read);
  std::string field = Record_Field(bytes);
  std::optional<std::wstring> text = From_Cp932(field);
  bool sound = Well_Formed(bytes, field, text);
  if (sound && field.starts_with(kPass_Hash_Prefix)) {
    bool ascii = true;
    for (const char c : field) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    sound = ascii && Parse_Hash_Record(field).has_value();
  }
  Wipe(field);
  if (text) Wipe(*text);
  return sound;
}

bool Check_Password(std::wstring_view entered, const std::wstring& path, std::uint32_t upgrade_iterations) {
  DWORD error = 0;
  return Check_Password_File(entered, path, error, upgrade_iterations) == Pass_Check::Accepted;
}

}  // namespace tavrin
