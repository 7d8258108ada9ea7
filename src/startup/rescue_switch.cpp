/*
 * Turns a command line that opens with the rescue word into a list of roots for Run_Rescue.
 * Parse_Rescue_Switch only reads the text; Run_Rescue_Switch then refuses a second path, a device
 * path or a folder with no root, each with a notice. Its true means that the line was the switch,
 * even when it ended in such a refusal.
 */
#include "startup/rescue_switch.h"

#include <windows.h>

#include "core/disguise.h"
#include "core/rescue.h"
#include "main_window/tavr_rescue.h"
#include "message/tavr_msg.h"
#include "shared/device_path.h"
#include "shared/tavr_b.h"
#include "shared/text.h"
#include "startup/cmdline.h"

namespace tavrin {

std::optional<Rescue_Request> Parse_Rescue_Switch(const std::wstring& command_line) {
  const std::wstring text = Trim(command_line);
  const std::wstring_view word(kSwitch_Rescue);
  // The length is tested first, so that the prefix compare stays inside `text`.
  if (text.size() < word.size() ||
      ::CompareStringOrdinal(text.data(), static_cast<int>(word.size()), word.data(), static_cast<int>(word.size()),
                             TRUE) != CSTR_EQUAL)
    return std::nullopt;
  // A blank must end the word: "/rescue C:\a" is the switch, "/rescued" is not.
  if (text.size() > word.size() && text[word.size()] != L' ' && text[word.size()] != L'\t') return std::nullopt;
  Rescue_Request request;
  const std::wstring rest = Trim(text.substr(word.size()));
  // An unquoted rest is one folder, blanks included: C:\My Data stays whole and `several` stays
  // false. The bare switch leaves `folder` empty.
  if (rest.empty() || rest.front() != L'"') {
    request.folder = rest;
    return request;
  }
  const size_t close = rest.find(L'"', 1);
  // Without a closing quote, all that follows the opening one is the folder.
  if (close == std::wstring::npos) {
    request.folder = rest.substr(1);
    return request;
  }
  request.folder = rest.substr(1, close - 1);
  request.several = !Trim(rest.substr(close + 1)).empty();
  return request;
}

bool Run_Rescue_Switch(const Data_Files& files, const std::wstring& command_line) {
  const std::optional<Rescue_Request> request = Parse_Rescue_Switch(command_line);
  if (!request) return false;
  if (request->several) {
    Show_Notice(L"複数指定はできません。処理を中断します。", kMsg_Error);
    return true;
  }
  // A device spelling of the folder is searched in its plain form.
  const std::optional<std::wstring> folder = Reduce_Device_Path(request->folder);
  if (!folder) {
    Show_Notice(Refusal_Text(Refusal::Device_Path, request->folder), kMsg_Error);
    return true;
  }
  std::vector<std::wstring> roots;
  if (folder->empty()) {
    roots = Rescue_Drives();
  } else if (const auto root = Rescue_Root(*folder)) {
    // Recorded as the command line records ("c:\data" as "C:\Data"), so
    // that a later release from the command line finds the record.
    roots.push_back(Canonical_Path(*root));
  } else {
    Show_Notice(L"ﾌｫﾙﾀﾞが見つかりません。\r" + request->folder, kMsg_Error);
    return true;
  }
  Run_Rescue(files, roots);
  return true;
}

}  // namespace tavrin
