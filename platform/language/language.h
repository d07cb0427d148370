// The program in the user's language: the translations for the languages
// the desktop asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), ours and the
// toolkit's own for its standard buttons.
#pragma once

#include <string>

/// Loads the translations for the user's languages. Call once, before the
/// first text is asked for (the command line's help is translated too);
/// the toolkit's own are put in place once its application exists.
void loadTranslations();

/// Puts the translations loaded in place for the toolkit's own texts (the
/// standard buttons) and ours; call once the application exists.
void installTranslations();

/// Loads and puts in place the translations for `language` ("de", "pt_BR")
/// in place of those loaded before, the toolkit's own with them; "" for
/// English. False when there are none for it. For tests (from `folder`),
/// and a choice of language other than the desktop's.
bool useLanguage(const std::string& language, const std::string& folder = {});

/// `source` in the user's language: its translation under `context`,
/// `source` itself where there is none. Written as such calls, the texts
/// are found by Qt Linguist's lupdate.
std::string translate(const char* context, const char* source);

/// Marks a text for translation where it is written (lupdate finds it),
/// translated where it is used.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, source) source
#endif

/// The language the translations loaded are for ("de", "pt_BR"), empty for
/// English.
std::string translationLanguage();
