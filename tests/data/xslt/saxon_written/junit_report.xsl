<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output indent="yes" encoding="UTF-8"/>
  <xsl:template match="suite">
    <testsuite name="{@name}" tests="{count(case)}" failures="{count(child::case[@expected ne @actual])}" errors="0" skipped="0" time="0.003">
      <properties><property name="processor" value="xslt"/></properties>
      <xsl:apply-templates/>
      <system-out><xsl:value-of select="format-integer(count(case), 'w')"/> cases, <xsl:number value="count(child::case[@expected eq @actual])" format="Ww"/> passed</system-out>
    </testsuite>
  </xsl:template>
  <xsl:template match="case">
    <testcase classname="{../@name}" name="{@name}">
      <xsl:if test="@expected ne @actual">
        <failure message="expected {@expected} but was {@actual}" type="assert">Expected: <xsl:value-of select="@expected"/>
Actual: <xsl:value-of select="@actual"/></failure>
      </xsl:if>
      <xsl:copy-of select="log"/>
    </testcase>
  </xsl:template>
</xsl:stylesheet>
