#include "core/notices.h"

#include "shared/codepage.h"
#include "shared/system_error.h"

namespace tavrin {

std::wstring Failure_Reason_Text(const std::wstring& path, DWORD error) {
  // The system's "no mapping for the Unicode character" tells a user nothing:
  // the characters are named instead.
  if (error == ERROR_NO_UNICODE_TRANSLATION) {
    const std::wstring unwritable = Cp932_Unwritable(path);
    if (!unwritable.empty())
      return L"一覧ﾌｧｲﾙ (ｼﾌﾄJIS) に書けない文字 : " + unwritable +
             L"\rこれらの文字を含まない名前にﾌｫﾙﾀﾞ名を変えてから、もう一度指定してください。";
  }
  // The rename's own check: the path no longer leads to the folder judged
  // in the parent judged, or the system has the folder elsewhere (a link it
  // opens as its target).
  if (error == ERROR_FILE_INVALID)
    return L"ﾌｫﾙﾀﾞが調べた場所から動いたか、ﾊﾟｽの途中が変わったか、ﾘﾝｸの先にあるため、名前を変えませんでした。";
  return System_Error_Text(error);
}

std::wstring Record_Failed_Text(const std::wstring& path, const std::wstring& list, DWORD error) {
  return L"一覧ﾌｧｲﾙに記録できないため、ﾌｫﾙﾀﾞを偽装できませんでした。\r" + path + L"\r一覧ﾌｧｲﾙ : " + list +
         L"\r" + Failure_Reason_Text(path, error);
}

std::wstring Disguise_Failed_Text(const std::wstring& path, DWORD error) {
  return L"ﾌｫﾙﾀﾞを偽装できませんでした。\r" + path + L"\r" + Failure_Reason_Text(path, error);
}

std::wstring Release_Failed_Text(const std::wstring& path, DWORD error) {
  return L"ﾌｫﾙﾀﾞの偽装を解除できませんでした。\r" + path + L"\r" + Failure_Reason_Text(path, error);
}

std::wstring Record_Not_Removed_Text(const std::wstring& path, const std::wstring& list, DWORD error) {
  return L"ﾌｫﾙﾀﾞの偽装は解除しましたが、一覧ﾌｧｲﾙから記録を消せませんでした。\r" + path + L"\r一覧ﾌｧｲﾙ : " + list +
         L"\r" + System_Error_Text(error);
}

std::wstring Rename_Astray_Text(const std::wstring& path, const std::wstring& now, bool undone, bool release) {
  std::wstring text = release ? L"偽装の解除で、ﾌｫﾙﾀﾞの名前が意図しない場所に変わりました。"
                              : L"偽装で、ﾌｫﾙﾀﾞの名前が意図しない場所に変わりました。";
  text += undone ? (release ? L"元に戻したため、偽装は解除されていません。" : L"元に戻したため、偽装されていません。")
                 : L"元に戻せませんでした。";
  text += L"\r" + path + L"\rﾌｫﾙﾀﾞの今の場所 : " + (now.empty() ? std::wstring(L"(不明)") : now);
  return text;
}

std::wstring Unrecordable_Path_Text(const std::wstring& path) {
  return L"一覧ﾌｧｲﾙの文字ｺｰﾄﾞ (ｼﾌﾄJIS) で表せない文字を含むﾌｫﾙﾀﾞ名は扱えません。\r" + path + L"\r" +
         Failure_Reason_Text(path, ERROR_NO_UNICODE_TRANSLATION);
}

std::wstring List_Unreadable_Text(const std::wstring& list, DWORD error) {
  return Failure_Notice(L"一覧ﾌｧｲﾙを読めないため、偽装したﾌｫﾙﾀﾞを一覧に表示できません。", list, error) + L"\r" +
         kText_Close_Holder;
}

}  // namespace tavrin
