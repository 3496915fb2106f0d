#include "sound/kit/oggwriter.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace soundkit {

namespace {

void append(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}

std::string encodeVorbis(const VorbisRecipe& recipe)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, recipe.channels, recipe.rate, 0.5f) != 0)
        throw std::runtime_error("vorbis encoder refused the format");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::string out;
    ogg_page page;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    while (ogg_stream_flush(&stream, &page) != 0)
        append(out, page);

    constexpr int64_t Chunk = 1024;
    int64_t frame = 0;
    bool ended = false;
    while (!ended) {
        const int64_t count = std::min(Chunk, recipe.frames - frame);
        if (count <= 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (int64_t i = 0; i < count; ++i)
                for (int c = 0; c < recipe.channels; ++c)
                    buffer[c][i] = recipe.sample ? recipe.sample(frame + i, c) : 0.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            frame += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                if (packet.e_o_s && recipe.lastGranule)
                    packet.granulepos = *recipe.lastGranule;
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(out, page);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::string encodeTone(int channels, int rate, int64_t frames, double frequency)
{
    VorbisRecipe recipe;
    recipe.channels = channels;
    recipe.rate = rate;
    recipe.frames = frames;
    recipe.sample = [=](int64_t frame, int) {
        return static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(frame) / rate));
    };
    return encodeVorbis(recipe);
}

std::string encodeForeignOgg()
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);
    std::string out;
    unsigned char head[] = "OpusHead\x01\x01\x00\x00\x80\xbb\x00\x00\x00\x00";
    unsigned char body[] = "not a vorbis packet at all";
    ogg_packet packet{};
    packet.packet = head;
    packet.bytes = sizeof(head) - 1;
    packet.b_o_s = 1;
    ogg_stream_packetin(&stream, &packet);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        append(out, page);
    packet = {};
    packet.packet = body;
    packet.bytes = sizeof(body) - 1;
    packet.e_o_s = 1;
    packet.granulepos = 480;
    packet.packetno = 1;
    ogg_stream_packetin(&stream, &packet);
    while (ogg_stream_flush(&stream, &page) != 0)
        append(out, page);
    ogg_stream_clear(&stream);
    return out;
}

}
