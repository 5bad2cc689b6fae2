<!-- When a start tag's attributes go one to a line: the lengths of their
     names and values (unescaped) with 8 for each attribute and 10 for each
     namespace declaration (named by its prefix) pass 80. -->
<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output indent="yes" omit-xml-declaration="yes"/>
  <xsl:template match="/">
    <root>
      <e a="xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" b="1"/>
      <e a="xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" b="1"/>
      <e a="xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" b="1"/>
      <e a="xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" b="1" c="2"/>
      <e a="xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" b="1" c="2"/>
      <longer-name first="yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy" second="zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"/>
      <e xmlns:p="uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" xmlns:q="1"/>
      <e xmlns:p="uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" xmlns:q="1"/>
      <e a="&amp;&lt;xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" b="1"/>
      <e a="&amp;&lt;xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" b="1"/>
      <e a="café café café café café café café café café café café café c" b="1"/>
      <e a="café café café café café café café café café café café café ca" b="1"/>
      <e a="𝄞xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" b="1"/>
      <e a="𝄞xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" b="1"/>
      <d1><d2><d3 xmlns:n="urn:example:namespace" n:a="vvvvvvvvvvvvvvvvvvvvvvvvvvvvvv" b="wwwwwwwwwwwwwwwwwwww"><in/></d3></d2></d1>
      <e one="1" two="2" three="3" four="4" five="5" six="6" seven="7" eight="8"/>
    </root>
  </xsl:template>
</xsl:stylesheet>
