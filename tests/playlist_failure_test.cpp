// What the box says when the wake-up's playlist could not be played: the
// reason, in the user's language, for each way the request can fail.

#include "main_window/playlist_failure.h"
#include "platform/runtime/language.h"

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

struct FailureCase {
    TOpenResult result;
    const char* russian;
    const char* english;
};

const FailureCase kFailures[] = {
    {{TOpenResult::TKind::NoFile, 0, "/home/анна/Будильник"},
     "В папке «/home/анна/Будильник» нет файла PlayList.m3u.",
     "There is no file PlayList.m3u in the folder “/home/анна/Будильник”."},
    {{TOpenResult::TKind::NoOpener, 3, {}},
     "нет программы, которая открывает файлы .m3u. Установите проигрыватель",
     "xdg-mime default vlc.desktop audio/x-mpegurl"},
    {{TOpenResult::TKind::NoAssociation, 31, {}}, "«Открыть с помощью»", "“Open with”"},
    {{TOpenResult::TKind::Failed, 1, {}},
     "Проигрыватель завершился с ошибкой, код 1.",
     "The player failed with status 1."},
};

TEST(PlaylistFailureText, SaysThePlaylistCouldNotPlayAndWhyInBothLanguages) {
    for (const FailureCase& c : kFailures) {
        UserLanguage() = TLanguage::Russian;
        const std::string russian = PlaylistFailureText(c.result);
        UserLanguage() = TLanguage::English;
        const std::string english = PlaylistFailureText(c.result);
        UserLanguage() = TLanguage::Russian;
        EXPECT_THAT(russian, testing::StartsWith("Плейлист не удалось запустить. "));
        EXPECT_THAT(russian, HasSubstr(c.russian));
        EXPECT_THAT(english, testing::StartsWith("The playlist could not be played. "));
        EXPECT_THAT(english, HasSubstr(c.english));
    }
}

// Handed over, but nothing came out of the output: not a failure to start.
TEST(PlaylistFailureText, APlaylistThatPlaysNothingSaysSoAndWhatToCheck) {
    const TOpenResult silent{TOpenResult::TKind::Silent, 0, {}};
    const std::string russian = PlaylistFailureText(silent);
    UserLanguage() = TLanguage::English;
    const std::string english = PlaylistFailureText(silent);
    UserLanguage() = TLanguage::Russian;
    EXPECT_THAT(russian, testing::StartsWith("Плейлист открыт, но звука нет"));
    EXPECT_THAT(english, testing::StartsWith("The playlist was opened, but no sound came out"));
#ifdef _WIN32
    EXPECT_THAT(russian, HasSubstr("«Открыть с помощью»"));
    EXPECT_THAT(english, HasSubstr("“Open with”"));
#else
    EXPECT_THAT(russian, HasSubstr("xdg-mime query default audio/x-mpegurl"));
    EXPECT_THAT(english, HasSubstr("xdg-mime query default audio/x-mpegurl"));
#endif
}

TEST(PlaylistFailureText, NothingForAPlaylistHandedOver) {
    EXPECT_EQ(PlaylistFailureText({}), "");
}

} // namespace
