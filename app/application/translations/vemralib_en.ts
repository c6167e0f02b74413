<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>StyleName</name>
    <message>
        <source>VemraStyle</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>MidStyle</source>
        <translation>Gray</translation>
    </message>
    <message>
        <source>DarkStyle</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>ModernStyle</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>ModernGray</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>ModernDarkShadow</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>ModernLightShadow</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>ModernMidShadow</source>
        <translation>Gray</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
</context>
</TS>
