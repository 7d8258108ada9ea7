// The password file 5_TavrPW.dat: one record, a double quote, a text, a
// double quote, CR LF. The text is a salted PBKDF2-HMAC-SHA256 hash in a
// self-describing string,
//   $pbkdf2-sha256$i=<iterations>$<salt, base64>$<hash, base64>
// (standard base64 alphabet, no padding), over the password's UTF-8 bytes.
// Files of earlier versions hold the password scrambled by Pass_Scramble;
// such a record is still accepted and is stored again hashed once its
// password has been entered.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/file_bytes.h"
#include "shared/tavr_b.h"

namespace tavrin {

// Key of the legacy scrambler (a build setting).
inline constexpr std::wstring_view kPass_Key = TAVRIN_PASS_KEY;
// PBKDF2 rounds of every new record: at least 600,000, measured to keep a
// check well under a second.
inline constexpr std::uint32_t kPass_Iterations = 600000;
inline constexpr std::string_view kPass_Hash_Prefix = "$pbkdf2-sha256$";
inline constexpr std::size_t kPass_Salt_Bytes = 16;
inline constexpr std::size_t kPass_Hash_Bytes = 32;

// The legacy scrambler over tavr_b::Pass_Work with kPass_Key; its own inverse.
void Pass_Scramble();
// The same over any text and key: each character's code in code page 932 (one byte, or
// lead * 256 + trail as a signed 16-bit value) XOR the leading decimal digit
// of the code of the key character at that position, the key taken in a
// cycle. A character whose changed code names no character of the code page
// (or none that maps back to that code) stays as it was.
void Pass_Scramble(std::wstring& text, std::wstring_view key);

// The first field of the first line, as the record reader takes it: a field
// opened by a double quote ends at the next one (quotes not included);
// otherwise it ends at the first comma or the end of the line.
std::string Record_Field(std::string_view bytes);
// The field of the password file decoded from code page 932; empty when
// the file is missing, unreadable or not valid in the code page.
std::wstring Read_Pass_Field(const std::wstring& path);
// Whether a password is registered: the password file (or anything at its
// name) is there, readable or not. Only a file known to be absent counts as
// none, so that a file another program holds never opens the gate to
// registration.
bool Pass_File_Present(const std::wstring& path);

// PBKDF2-HMAC-SHA256 through CNG; false when the platform refuses. A password
// longer than the 64-byte HMAC block is replaced by its SHA-256 digest first,
// as HMAC itself does with such a key: the same result, at the cost of a
// short one.
bool Pbkdf2_Sha256(std::span<const unsigned char> password, std::span<const unsigned char> salt,
                   std::uint64_t iterations, std::span<unsigned char> out);
// The record text for `password` under `salt`; nothing when the password has
// no UTF-8 form (a lone surrogate) or the derivation fails.
std::optional<std::string> Pass_Hash_Record(std::wstring_view password, std::span<const unsigned char> salt,
                                            std::uint32_t iterations);
// True when `password` matches a record text of the hashed form. A record
// that starts with the prefix but does not parse matches nothing, and so
// does one asking for more than ten times kPass_Iterations rounds: it is
// taken as damaged rather than left to stall the gate.
bool Verify_Hash_Record(std::wstring_view password, std::string_view record);

// Where a store of `path` writes first: the same name with the extension
// ".tmp" (5_TavrPW.tmp beside the password file).
std::wstring Pass_Temp_Path(const std::wstring& path);

std::string Base64_Encode(std::span<const unsigned char> bytes);
std::optional<std::string> Base64_Decode(std::string_view text);

// Stores `password` as a fresh hashed record (new random salt): written to
// the temporary file beside `path`, flushed, then moved over `path`; another
// program's brief hold on either file is waited for. On any failure `path`
// keeps its previous content and false is returned, with GetLastError's
// value set to the reason.
// With Replace_Mode::Create_New the file is made only when none stands at
// `path` at the moment it is put there; otherwise false with
// ERROR_ALREADY_EXISTS, and the file found there is kept.
bool Store_Password(std::wstring_view password, const std::wstring& path,
                    std::uint32_t iterations = kPass_Iterations,
                    Replace_Mode mode = Replace_Mode::Replace_Existing);
// Checks an entry against the file, read anew. A legacy record that accepts
// the entry is replaced by a hashed one of `upgrade_iterations` (a failure of
// that store leaves the legacy record, which still accepts the password);
// with 0 the file is only read, never written.
bool Check_Password(std::wstring_view entered, const std::wstring& path,
                    std::uint32_t upgrade_iterations = kPass_Iterations);

enum class Pass_Check {
  Accepted,    // the entry is the password
  Refused,     // it is not (or the file is missing, empty or holds no password)
  Unreadable,  // the file is there but could not be read, after the waits for
               // a brief hold by another program: every entry is refused
  Damaged,     // the file holds no record this program could have written
               // (empty, cut short, garbage, a hashed record that does not
               // parse): every entry is refused
};
// Whether a password file's bytes hold a record this program or an earlier
// version could have written: Check_Password_File's test for damage, made
// without a password (no key derivation).
bool Pass_Record_Sound(std::string_view bytes);
// Check_Password telling an unreadable file apart; `error` then holds the
// system's error code.
Pass_Check Check_Password_File(std::wstring_view entered, const std::wstring& path, DWORD& error,
                               std::uint32_t upgrade_iterations = kPass_Iterations);

}  // namespace tavrin
