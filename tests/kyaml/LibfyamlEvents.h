#pragma once
// libfyaml's event parser alone, with the flags kyaml's full path uses: the
// reference for kyaml's parse figures (what the full path costs at least).

#include <libfyaml.h>

#include <memory>
#include <string_view>

namespace kyaml::test
{
    inline size_t CountLibfyamlEvents(std::string_view text)
    {
        fy_parse_cfg cfg{};
        cfg.flags = fy_parse_cfg_flags(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_AUTO | FYPCF_JSON_NONE);
        std::unique_ptr<fy_parser, void (*)(fy_parser*)> parser(fy_parser_create(&cfg), fy_parser_destroy);
        if (!parser || fy_parser_set_string(parser.get(), text.data(), text.size()) != 0)
            return 0;
        size_t count = 0;
        while (fy_event* e = fy_parser_parse(parser.get()))
        {
            ++count;
            fy_parser_event_free(parser.get(), e);
        }
        return count;
    }
}
