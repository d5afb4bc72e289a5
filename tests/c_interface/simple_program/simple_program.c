/* A user's program of the common kind, in simple mode and plain C: open a gray camera, grab,
 * read the pixels, set and read back a parameter, close; open a colour camera, grab, read the
 * three planes, close. Any failing operator ends it (the host's default check mode).
 *   simple_program GRAY_FILE COLOUR_FILE
 * writes "W H\n" and the pixels of the gray image, and of the red, green and blue planes. */
#include <stdio.h>
#include <string.h>

#include "sim/host/c_interface/acquisition_c_api.h"

static int WritePlanes(const char* path, Hlong width, Hlong height, const Hlong* planes,
                       int count) {
  FILE* file = fopen(path, "wb");
  int i;
  if (file == NULL) return 0;
  fprintf(file, "%ld %ld\n", (long)width, (long)height);
  for (i = 0; i < count; ++i) {
    fwrite((const void*)(size_t)planes[i], 1, (size_t)(width * height), file);
  }
  return fclose(file) == 0;
}

static Hlong Open(const char* device, const char* color_space) {
  Hlong handle = -1;
  open_framegrabber("Kestrolane", 1, 1, 0, 0, 0, 0, "default", 8, color_space, -1,
                    "false", "default", device, 0, 0, &handle);
  return handle;
}

int main(int argc, char** argv) {
  Hobject image = NULL;
  Hlong gray, colour, pointer, width, height, channels, planes[3];
  char type[MAX_STRING];
  char value[MAX_STRING];

  if (argc != 3) {
    fprintf(stderr, "usage: simple_program GRAY_FILE COLOUR_FILE\n");
    return 2;
  }

  gray = Open("KS-M512", "Gray");
  grab_image(&image, gray);
  get_image_pointer1(image, &pointer, type, &width, &height);
  if (strcmp(type, "byte") != 0 || pointer == 0) {
    fprintf(stderr, "gray image of type %s at %ld\n", type, (long)pointer);
    return 1;
  }
  if (!WritePlanes(argv[1], width, height, &pointer, 1)) return 1;
  clear_obj(image);
  set_framegrabber_param(gray, "strobe_mode", "MANUAL");
  get_framegrabber_param(gray, "strobe_mode", value);
  printf("strobe_mode %s\n", value);
  close_framegrabber(gray);

  colour = Open("KS-C512", "BGR24");
  grab_image(&image, colour);
  count_channels(image, &channels);
  get_image_pointer3(image, &planes[0], &planes[1], &planes[2], type, &width, &height);
  printf("colour %ld channels of %s, %ld x %ld\n", (long)channels, type, (long)width,
         (long)height);
  if (!WritePlanes(argv[2], width, height, planes, 3)) return 1;
  clear_obj(image);
  close_framegrabber(colour);
  return 0;
}
