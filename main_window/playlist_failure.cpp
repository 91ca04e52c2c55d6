#include "main_window/playlist_failure.h"

#include "main_window/translation.h"

#include <string>

std::string PlaylistFailureText(const TOpenResult& result) {
    std::string why;
    switch (result.Kind) {
    case TOpenResult::TKind::Opened:
        return {};
    case TOpenResult::TKind::NoFile:
        why = Tr("В папке «") + result.Folder + Tr("» нет файла PlayList.m3u. Положите его туда.");
        break;
    case TOpenResult::TKind::NoOpener:
        why = Tr("Здесь нет программы, которая открывает файлы .m3u. Установите проигрыватель "
                 "(например, vlc) и назначьте его для списков воспроизведения: xdg-mime default "
                 "vlc.desktop audio/x-mpegurl");
        break;
    case TOpenResult::TKind::NoAssociation:
        why = Tr("Здесь нет программы, которая открывает файлы .m3u. Установите проигрыватель и "
                 "назначьте его: щелкните файл PlayList.m3u правой кнопкой → «Открыть с помощью» "
                 "→ выберите проигрыватель и отметьте «Всегда использовать это приложение».");
        break;
    case TOpenResult::TKind::Silent:
#ifdef _WIN32
        return Tr("Плейлист открыт, но звука нет: за 30 секунд из динамиков не вышло ни звука. "
                  "Проверьте, какая программа открывает файлы .m3u: щелкните файл PlayList.m3u "
                  "правой кнопкой → «Открыть с помощью» → выберите проигрыватель и отметьте "
                  "«Всегда использовать это приложение». Проверьте и то, что файлы из плейлиста "
                  "на месте.");
#else
        return Tr("Плейлист открыт, но звука нет: за 30 секунд из динамиков не вышло ни звука. "
                  "Проверьте, какая программа открывает файлы .m3u (должен быть проигрыватель, "
                  "а не браузер): xdg-mime query default audio/x-mpegurl. Проверьте и то, что "
                  "файлы из плейлиста на месте.");
#endif
    case TOpenResult::TKind::Failed:
        why = Tr("Проигрыватель завершился с ошибкой, код ") + std::to_string(result.Status) + ".";
        break;
    }
    return Tr("Плейлист не удалось запустить. ") + why;
}
