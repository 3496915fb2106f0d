// Outside bytes as a server's RSA block: decrypted in place with a test key
// pair of the client's size, read as far as the message goes. Only engine
// exceptions may leave the reader.
#include "app/core/crypt.h"
#include "app/core/logger.h"
#include "net/inputmessage.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_logger.setLevel(Fw::LogFatal);
    // A 1024-bit pair made for this target (e = 65537), as the client's key is.
    g_crypt.rsaSetPublicKey(
        "1370812638668025708898077216290183301781412327146562168052306797674397029982044242284150131949758937"
        "1305542068357010259444638913770194507863582863487129401490937383158161219002247728953206016987460683"
        "9571020034121512007452515978253518854184116781169725553769060893920022448347121929938245248629003362"
        "443479231",
        "65537");
    g_crypt.rsaSetPrivateKey(
        "1199499002239051908241625299734473529264179854221622569204755874227428446979774614305835741890303335"
        "5445325921173637320683085376902204665321565272968931289",
        "1142820991188146207541375856731033324291733959303992744827245250647914425307961386927839230012144693"
        "4381309526482574841077085594425217851528290794402606679",
        "8490684261020670400125066518282407002031351846416588810556981527686161807537897970160444681055978231"
        "3716811752264540253846869314535835582603173654200382028417508537368049384161447139324835152841415095"
        "5071698707613152920925896662569909496484454758939521338971096653827128334135541795152223499871969444"
        "56647569");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > InputMessage::BufferSize - 16)
        return 0;
    const uint8_t pick = size > 0 ? data[0] : 0;
    InputMessage message;
    try {
        message.appendBytes(data, static_cast<uint32_t>(size));
        message.setReadPos(message.getHeaderPos() + 1);
        // The block as the message claims it, or the size of the key.
        const int blockSize = (pick & 1) ? g_crypt.rsaGetSize() : static_cast<int>(pick) - 128;
        if (message.decryptRsa(blockSize)) {
            while (!message.eof())
                (void)message.getU8();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
