#include "broken.sh"
out vec4 o_color;
void main() { o_color = helper(); }
