<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Bitte ziehen Sie diese Datei in den Plug-in-Ordner von Photoshop oder Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>StyleName</name>
    <message>
        <source>VemraStyle</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>MidStyle</source>
        <translation>Grau</translation>
    </message>
    <message>
        <source>DarkStyle</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>ModernStyle</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>ModernGray</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>ModernDarkShadow</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>ModernLightShadow</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>ModernMidShadow</source>
        <translation>Grau</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
</context>
</TS>
