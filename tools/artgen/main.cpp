// artgen: draws every picture of both programs — skins, program icons, desktop icons — from
// simple geometry and text, into the resources folder given as the only argument. The skins'
// pictures are drawn twice: at their size and, as "<id>@2x.png", at twice it for screens of
// high density (the icons already come in many sizes).
//   artgen <resources folder>
// Exit codes: 0 written, 1 a file could not be written, 2 usage.
#include <cstdio>

#include <QGuiApplication>

#include "art_kit.h"
#include "art_sets.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen <resources folder>\n");
        return 2;
    }
    // Text in pictures needs fonts, which need an application object (no display is used).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    artgen::ArtWriter out(argv[1]);
    for (int scale : {1, 2}) {
        artgen::SetScale(scale);
        artgen::DrawPatchdeskArt(out);
        artgen::DrawWebpaneArt(out);
    }
    artgen::SetScale(1);
    artgen::DrawProgramIcons(out);
    std::printf("artgen: %d files written under %s\n", out.Written(), argv[1]);
    return out.Ok() ? 0 : 1;
}
