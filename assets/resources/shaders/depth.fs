// Depth-only pass: the colour it writes is cleared by the pass that follows.
out vec4 o_color;

void main()
{
    o_color = vec4(0.0);
}
