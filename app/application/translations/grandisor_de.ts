<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ProductName</name>
    <message>
        <source>Grandisor AI</source>
        <translation>Grandisor KI</translation>
    </message>
    <message>
        <source>VEMRA</source>
        <translation>VEMRA</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Ausführen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>&amp;Hilfe...</translation>
    </message>
    <message>
        <source>VEMRA web-site</source>
        <translation>VEMRA-Webseite</translation>
    </message>
    <message>
        <source>About VEMRA</source>
        <translation>Über VEMRA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>%1-Homepage...</translation>
    </message>
</context>
</TS>
