// ordane_art OUTDIR: draws the installer's banner (ordane_banner.bmp) and icon
// (ordane.ico) for its resource script.
#include <cstdio>
#include <string>

#include "image_files.h"
#include "ordane_look.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ordane_art OUTDIR\n");
    return 2;
  }
  std::string dir = argv[1];
  std::vector<art::Canvas> icons;
  for (int size : {64, 48, 32, 24, 16}) icons.push_back(art::drawIcon(size));
  if (!art::writeBmp24(dir + "/ordane_banner.bmp", art::drawBanner(230, 94)) ||
      !art::writeIco32(dir + "/ordane.ico", icons)) {
    std::fprintf(stderr, "ordane_art: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
