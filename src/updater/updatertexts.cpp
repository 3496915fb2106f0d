#include "updater/updatertexts.h"

namespace qen::updater {

const std::array<UpdaterText, 24> updaterTexts{ {
    { "updater.cancel", { "Cancelar", "Cancel", "Cancelar", "Anuluj" } },
    { "updater.checking",
      { "Verificando atualizações...", "Checking for updates...", "Buscando actualizaciones...",
        "Sprawdzanie aktualizacji..." } },
    { "updater.detail.checking",
      { "Falando com o servidor de atualizações", "Contacting the update server",
        "Contactando con el servidor de actualizaciones", "Łączenie z serwerem aktualizacji" } },
    { "updater.detail.downloading",
      { "Baixando os arquivos do jogo", "Downloading the game files", "Descargando los archivos del juego",
        "Pobieranie plików gry" } },
    { "updater.detail.installing",
      { "Mantenha esta janela aberta", "Please keep this window open", "Mantén esta ventana abierta",
        "Nie zamykaj tego okna" } },
    { "updater.detail.offline",
      { "As atualizações voltam quando você estiver online", "Updates will resume when you are back online",
        "Las actualizaciones se reanudarán cuando vuelvas a estar en línea",
        "Aktualizacje wznowią się, gdy wrócisz do sieci" } },
    { "updater.detail.uptodate",
      { "Quennith 74 está pronto para jogar", "Quennith 74 is ready to play", "Quennith 74 está listo para jugar",
        "Quennith 74 jest gotowa do gry" } },
    { "updater.downloading",
      { "Baixando atualização", "Downloading update", "Descargando actualización", "Pobieranie aktualizacji" } },
    { "updater.error.corrupt",
      { "A atualização baixada está danificada. Tente de novo.", "The downloaded update is damaged. Try again.",
        "La actualización descargada está dañada. Inténtalo de nuevo.",
        "Pobrana aktualizacja jest uszkodzona. Spróbuj ponownie." } },
    { "updater.error.disk",
      { "Não foi possível salvar a atualização. Verifique o espaço livre no disco.",
        "Could not save the update. Check the free space on your disk.",
        "No se pudo guardar la actualización. Revisa el espacio libre del disco.",
        "Nie udało się zapisać aktualizacji. Sprawdź wolne miejsce na dysku." } },
    { "updater.error.http",
      { "Falha no download. Verifique sua conexão.", "Download failed. Check your connection.",
        "Error en la descarga. Revisa tu conexión.", "Pobieranie nieudane. Sprawdź połączenie." } },
    { "updater.error.install",
      { "Não foi possível instalar a atualização. Tente de novo.", "Could not install the update. Try again.",
        "No se pudo instalar la actualización. Inténtalo de nuevo.",
        "Nie udało się zainstalować aktualizacji. Spróbuj ponownie." } },
    { "updater.error.readonly",
      { "Pasta sem permissão de escrita. Mova o jogo.", "Can't write to the game folder. Move the game.",
        "Sin permiso de escritura. Mueve el juego.", "Brak zapisu w folderze gry. Przenieś grę." } },
    { "updater.error.title",
      { "Falha na atualização", "Update failed", "Error de actualización", "Aktualizacja nie powiodła się" } },
    { "updater.installing",
      { "Instalando atualização", "Installing update", "Instalando actualización", "Instalowanie aktualizacji" } },
    { "updater.offline",
      { "Sem conexão. Iniciando a versão instalada.", "Offline. Starting the installed version.",
        "Sin conexión. Abriendo la versión actual.", "Brak sieci. Uruchamiam zainstalowaną wersję." } },
    { "updater.open_site", { "Abrir o site", "Open the website", "Abrir el sitio web", "Otwórz stronę" } },
    { "updater.play", { "Jogar", "Play", "Jugar", "Graj" } },
    { "updater.progress", { "{done} de {total}", "{done} of {total}", "{done} de {total}", "{done} z {total}" } },
    { "updater.required.body",
      { "Versão antiga. Conecte-se ou baixe a nova no site.", "This version is outdated. Go online or get the new one.",
        "Versión antigua. Conéctate o descarga la nueva.", "Wersja nieaktualna. Połącz się lub pobierz nową." } },
    { "updater.required.title",
      { "Atualização necessária", "Update required", "Actualización necesaria", "Wymagana aktualizacja" } },
    { "updater.retry", { "Tentar de novo", "Try again", "Reintentar", "Spróbuj ponownie" } },
    { "updater.speed", { "{speed}/s", "{speed}/s", "{speed}/s", "{speed}/s" } },
    { "updater.uptodate", { "Atualizado", "Up to date", "Actualizado", "Aktualne" } },
} };

namespace {

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

TextColumn textColumn(std::string_view language)
{
    if (language.size() < 2)
        return ColumnEnglish;
    const char first = foldAscii(language[0]);
    const char second = foldAscii(language[1]);
    if (first == 'p' && second == 't')
        return ColumnPortuguese;
    if (first == 'p' && second == 'l')
        return ColumnPolish;
    if (first == 'e' && second == 's')
        return ColumnSpanish;
    return ColumnEnglish;
}

std::string lookupText(std::string_view language, std::string_view key)
{
    if (key.empty())
        return {};
    for (const auto& row : updaterTexts) {
        if (key == row.key)
            return row.texts[textColumn(language)];
    }
    return {};
}

} // namespace qen::updater
