<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ProductName</name>
    <message>
        <source>Grandisor AI</source>
        <translation>Grandisor AI</translation>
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
        <translation>Apply</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Run</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>&amp;help...</translation>
    </message>
    <message>
        <source>VEMRA web-site</source>
        <translation>VEMRA web-site</translation>
    </message>
    <message>
        <source>About VEMRA</source>
        <translation>About VEMRA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferences...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>%1 home page...</translation>
    </message>
</context>
</TS>
