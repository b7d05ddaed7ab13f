#pragma once
// The picture sets the generator writes, one function per program plus the desktop icons.
namespace artgen {

class ArtWriter;

// "patchdesk/<id>.png": every picture Patchdesk's skins name.
void DrawPatchdeskArt(ArtWriter& out);
// "webpane/<id>.png": every picture Webpane's skins name.
void DrawWebpaneArt(ArtWriter& out);
// "patchdesk/128.ico", "webpane/128.ico" and the desktop's hicolor icons of both programs.
void DrawProgramIcons(ArtWriter& out);

}  // namespace artgen
