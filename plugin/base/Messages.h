// The plug-in's message strings, looked up by number when used. A language
// file KestromVarnel.lng beside the plug-in can replace any of them.
#pragma once

#include <string>

namespace kx::plugin {

enum MessageString : int {
    msYes = 100,
    msNo = 101,
    msOK = 102,
    msCancel = 103,
    msNavigatorHints = 104,
    msError = 105,
    msRequiresVersion = 106,
    msUnknownError = 107,
    msTableNotOpen = 108,
    msNotAFieldName = 109,
    msTableNotOpened = 110,
    msTableExists = 111,
    msFieldTypesDiffer = 112,
    msSameMasterDetail = 113,
    msConnected = 114,
    msReadOnlyTable = 115,
    msInvalidFieldName = 116,
    msDatabaseEmpty = 117,
    msNoMatchingImportFields = 118,
    msBlobEmpty = 119,
    msNotABlobField = 120,
    msTableEmpty = 121,
    msFieldNotNumeric = 122,
    msNoSuchObject = 123,
    msNoRelationship = 124,
    msNoMatchingRecords = 125,
    msUnknownFileType = 126,
    msFileNotFound = 127,
    msConnectionStringEmpty = 128,
    msInvalidDatabaseId = 130,
    msDescription = 131,
    msDeleteRecord = 132,
    msConfirm = 133,
    msDatabaseIsOpen = 134,
    msNeedsWidgets = 135,
    msFirstHeading = 2213, // group headings 2213 to 2227
};

// The text of string `number`: the language file's text when it has one,
// otherwise the built-in text, "" for a number neither knows. The language
// file is read once, at the first lookup.
std::string LoadString(int number);

// The path of the language file this library reads ("" when its own folder
// cannot be found).
std::string LanguageFilePath();

} // namespace kx::plugin
