// GNOME, Cinnamon and MATE keep their wallpaper in GSettings; written here
// in-process through GIO. Kept apart from the rest because GLib's headers
// use "signals" as a name, which Qt defines as a macro.

#include "cvnview/viewer/WallpaperApplier.h"
#include "cvnview/viewer/ViewerLog.h"

#include <QFile>

#pragma push_macro("signals")
#undef signals
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

namespace corvina {

namespace {

struct Schema {
    const char *id;
    const char *name;
    // Keys holding the picture as a file URI, the first one required.
    const char *uriKeys[2];
    // MATE holds a plain path instead.
    const char *pathKey;
    const char *optionsKey;
};

const Schema &schemaOf(GSettingsWallpaper::Flavour flavour)
{
    static const Schema schemas[] = {
        {"org.gnome.desktop.background", "GNOME", {"picture-uri", "picture-uri-dark"}, nullptr, "picture-options"},
        {"org.cinnamon.desktop.background", "Cinnamon", {"picture-uri", nullptr}, nullptr, "picture-options"},
        {"org.mate.background", "MATE", {nullptr, nullptr}, "picture-filename", "picture-options"},
    };
    return schemas[flavour];
}

template <typename T, void (*Free)(T *)>
struct Owned {
    T *p = nullptr;
    ~Owned()
    {
        if (p)
            Free(p);
    }
};

void unrefObject(GSettings *s)
{
    g_object_unref(s);
}

ApplyOutcome failed(const QString &error)
{
    qCWarning(lcViewer) << "wallpaper not applied:" << error;
    return {false, error};
}

} // namespace

GSettingsWallpaper::GSettingsWallpaper(Flavour flavour)
    : m_flavour(flavour)
{
}

QString GSettingsWallpaper::name() const
{
    return QLatin1String(schemaOf(m_flavour).name);
}

QString GSettingsWallpaper::schemaId() const
{
    return QLatin1String(schemaOf(m_flavour).id);
}

ApplyOutcome GSettingsWallpaper::apply(const QString &picture, WallpaperStyle style)
{
    const Schema &s = schemaOf(m_flavour);
    // g_settings_new() aborts the program on a missing schema or key: look
    // both up first.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    Owned<GSettingsSchema, g_settings_schema_unref> schema;
    if (source)
        schema.p = g_settings_schema_source_lookup(source, s.id, TRUE);
    if (!schema.p)
        return failed(QStringLiteral("The desktop settings schema %1 is not installed.").arg(QLatin1String(s.id)));

    QList<QPair<const char *, QByteArray>> values;
    const char *mode = style == WallpaperStyle::Tile ? "wallpaper"
        : style == WallpaperStyle::Center            ? "centered"
                                                     : "stretched";
    values.append({s.optionsKey, QByteArray(mode)});
    if (s.pathKey) {
        values.append({s.pathKey, picture.toUtf8()});
    } else {
        GError *error = nullptr;
        gchar *uri = g_filename_to_uri(QFile::encodeName(picture).constData(), nullptr, &error);
        if (!uri) {
            const QString reason = QString::fromUtf8(error->message);
            g_error_free(error);
            return failed(reason);
        }
        for (const char *key : s.uriKeys) {
            // Older GNOME has no dark variant; the first key is required.
            if (key && (key == s.uriKeys[0] || g_settings_schema_has_key(schema.p, key)))
                values.append({key, QByteArray(uri)});
        }
        g_free(uri);
    }

    for (const auto &[key, value] : values) {
        if (!g_settings_schema_has_key(schema.p, key))
            return failed(QStringLiteral("The desktop settings schema %1 has no key %2.")
                              .arg(QLatin1String(s.id), QLatin1String(key)));
        Owned<GSettingsSchemaKey, g_settings_schema_key_unref> k{g_settings_schema_get_key(schema.p, key)};
        GVariant *v = g_variant_ref_sink(g_variant_new_string(value.constData()));
        const bool fits = g_variant_type_equal(g_settings_schema_key_get_value_type(k.p), G_VARIANT_TYPE_STRING)
            && g_settings_schema_key_range_check(k.p, v);
        g_variant_unref(v);
        if (!fits)
            return failed(QStringLiteral("The desktop setting %1 does not take \"%2\".")
                              .arg(QLatin1String(key), QString::fromUtf8(value)));
    }

    // Without dconf GLib falls back to a file or memory of its own, which no
    // desktop reads; only one asked for by name (tests) is taken.
    GSettingsBackend *backend = g_settings_backend_get_default();
    const QByteArray backendType = G_OBJECT_TYPE_NAME(backend);
    g_object_unref(backend);
    if ((backendType == "GMemorySettingsBackend" || backendType == "GKeyfileSettingsBackend")
        && qEnvironmentVariableIsEmpty("GSETTINGS_BACKEND"))
        return failed(QStringLiteral("No desktop settings service (dconf) is installed."));

    Owned<GSettings, unrefObject> settings{g_settings_new_full(schema.p, nullptr, nullptr)};
    for (const auto &[key, value] : values) {
        if (!g_settings_is_writable(settings.p, key))
            return failed(QStringLiteral("The desktop setting %1 is locked.").arg(QLatin1String(key)));
    }
    // One change for the desktop to follow, not one per key.
    g_settings_delay(settings.p);
    for (const auto &[key, value] : values)
        g_settings_set_value(settings.p, key, g_variant_new_string(value.constData()));
    g_settings_apply(settings.p);
    g_settings_sync();

    for (const auto &[key, value] : values) {
        gchar *now = g_settings_get_string(settings.p, key);
        const bool kept = value == now;
        g_free(now);
        if (!kept)
            return failed(QStringLiteral("%1 did not keep the setting %2.").arg(name(), QLatin1String(key)));
    }
    return {true, {}};
}

} // namespace corvina
