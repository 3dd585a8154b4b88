// Helper process for tst_registry: changes a hive from another process.
//
//   registry_writer count <key> <name> <times>
//       for i = 1..times: writes <name> = i and <name>_<i> = i, each one
//       locked read-modify-write of its own; prints "done" at the end.
//   registry_writer endless <key> <name>
//       writes <name> = i and a long string <name>Text, forever; prints
//       "started" after the first write (to be killed by the test).
//   registry_writer deletekey <key>
//       deletes the key with its subkeys.
//   registry_writer lists <subkey>
//       stores a list of five, then of three under the root key's subkey
//       ("\\Lists") as the bookmarks are stored, forever;
//       prints "started" after the first write.
//
// Exit code 0 on success, 2 when a registry operation failed, 3 on bad use.

#include "common/Registry.h"
#include "common/Settings.h"

#include <cstdio>

using namespace corvina;

int main(int argc, char **argv)
{
    if (argc < 3)
        return 3;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString key = QString::fromLocal8Bit(argv[2]);
    try {
        if (mode == QLatin1String("count") && argc == 5) {
            const QString name = QString::fromLocal8Bit(argv[3]);
            const int times = QString::fromLocal8Bit(argv[4]).toInt();
            for (int i = 1; i <= times; ++i) {
                TRegistry reg;
                if (!reg.OpenKey(key, true))
                    return 2;
                reg.WriteInteger(name, i);
                reg.WriteInteger(name + QLatin1Char('_') + QString::number(i), i);
                reg.CloseKey();
            }
            std::printf("done\n");
            return 0;
        }
        if (mode == QLatin1String("endless") && argc == 4) {
            const QString name = QString::fromLocal8Bit(argv[3]);
            const QString filler = QString(QLatin1String("0123456789abcdef\\\"")).repeated(400);
            for (int i = 1;; ++i) {
                TRegistry reg;
                if (!reg.OpenKey(key, true))
                    return 2;
                reg.WriteInteger(name, i);
                reg.WriteString(name + QLatin1String("Text"), filler + QString::number(i));
                reg.CloseKey();
                if (i == 1) {
                    std::printf("started\n");
                    std::fflush(stdout);
                }
            }
        }
        if (mode == QLatin1String("lists") && argc == 3) {
            for (int i = 1;; ++i) {
                QStringList list;
                for (int v = 0; v < (i % 2 ? 5 : 3); ++v)
                    list << QStringLiteral("/folder/%1/").arg(v);
                WriteStringList(key, list);
                if (i == 1) {
                    std::printf("started\n");
                    std::fflush(stdout);
                }
            }
        }
        if (mode == QLatin1String("deletekey") && argc == 3) {
            TRegistry reg;
            return reg.DeleteKey(key) ? 0 : 2;
        }
    } catch (const RegistryError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 3;
}
